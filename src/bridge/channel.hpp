#pragma once
// A page-created channel: a stream of messages from the shell to one page
// callback. Copies share one message counter; when the last copy goes, the
// page receives the end marker `{ end: true, index: <messages sent> }`.
// Sends are safe from any thread; every message gets a distinct index.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "bridge/http.hpp"
#include "common/json.hpp"

namespace orvel {
struct Shell;
}

namespace orvel::bridge {

class Channel {
 public:
  Channel(Shell& shell, std::string webview_label, std::uint32_t id);

  std::uint32_t id() const { return state_->id; }
  const std::string& webview_label() const { return state_->webview_label; }

  void send(const Json& message) const;
  void send(const Bytes& message) const;

 private:
  struct State {
    Shell& shell;
    std::string webview_label;
    std::uint32_t id;
    std::atomic<std::uint32_t> sent{0};
    ~State();
  };
  std::shared_ptr<State> state_;
};

// "__CHANNEL__:<id>" to the id, with the page-facing error text.
inline constexpr std::string_view kChannelPrefix = "__CHANNEL__:";
Expected<std::uint32_t> parse_channel_value(std::string_view value);

}  // namespace orvel::bridge
