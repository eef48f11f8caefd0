#pragma once
// A test shell with the program's real access table and small stand-ins for
// the command sets the page calls here:
//   app|version       sync, answers "0.1.0"
//   window|title      async, optional `label`
//   window|scale_factor  throws
//   path|resolve      sync, echoes `value` (any JSON)
//   path|join         sync, requires `paths` (array of strings)
//   image|rgba        sync, answers `size` raw bytes
//   menu|new          sync, takes the channel `handler` and keeps it
#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "acl/manifest.hpp"
#include "bridge/acceptance.hpp"
#include "bridge/channel_arg.hpp"
#include "support/test_shell.hpp"

namespace orvel::testing {

inline constexpr const char* kProductionOrigin = "https://app.orvel.test";

inline std::shared_ptr<const acl::AccessTable> program_access_table() {
  static auto table = [] {
    auto resolved = acl::resolve(acl::builtin_manifests(), acl::builtin_capability(kProductionOrigin));
    if (!resolved) throw std::runtime_error(resolved.error());
    return std::shared_ptr<const acl::AccessTable>(std::move(*resolved));
  }();
  return table;
}

inline std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

class BridgeTest : public ::testing::Test {
 protected:
  BridgeTest() : t(program_access_table()) {
    bridge::set_diagnostics_stream(&diagnostics);
    using commands::Call;
    auto& app = t.shell.command_sets->add("app");
    app.sync("version", {}, [](Call&) -> Outcome { return Json("0.1.0"); });

    auto& window = t.shell.command_sets->add("window");
    window.async("title", {"label"}, [](Call&, std::optional<std::string> label) -> Outcome {
      return Json("title of " + label.value_or("main"));
    });
    window.sync("scale_factor", {}, [](Call&) -> Outcome { throw std::runtime_error("no monitor"); });

    auto& path = t.shell.command_sets->add("path");
    path.sync("resolve", {"value"}, [](Call&, Json value) -> Outcome { return value; });
    path.sync("join", {"paths"}, [](Call&, std::vector<std::string> paths) -> Outcome { return Json(paths.size()); });

    auto& image = t.shell.command_sets->add("image");
    image.sync("rgba", {"size"}, [](Call&, std::uint32_t size) -> Outcome { return Bytes(size, 7); });

    auto& menu = t.shell.command_sets->add("menu");
    menu.sync("new", {"handler"}, [this](Call&, bridge::Channel handler) -> Outcome {
      kept_channel.emplace(handler);
      return Json(handler.id());
    });
  }
  ~BridgeTest() override { bridge::set_diagnostics_stream(nullptr); }

  // Runs a command over the protocol path from a local page and waits for its answer.
  std::shared_ptr<CapturedAnswer> call(const std::string& command, const Json& args = Json::object(),
                                       const std::string& origin = kLocalOrigin) {
    auto answer = t.invoke(command, args.dump(), origin);
    t.pump_until([&] { return answer->answered(); });
    return answer;
  }

  std::ostringstream diagnostics;
  TestShell t;
  std::optional<bridge::Channel> kept_channel;
};

}  // namespace orvel::testing
