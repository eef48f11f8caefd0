#include "commands/app_commands.hpp"

#include <array>
#include <cstddef>

#include "app/shell.hpp"

namespace orvel::commands {

// Writable and with external linkage, so the compiler cannot fold it into
// the code that reads it: scripts/patch-bundle-type finds these bytes in the
// built program and overwrites the last three.
char orvel_installer_marker[] = "__KIVRA_BUNDLE_TYPE_VAR_NSS";

namespace {

constexpr std::size_t kMarkerSize = 27;
constexpr std::string_view kMarkerStem = "__KIVRA_BUNDLE_TYPE_VAR_";
static_assert(sizeof(orvel_installer_marker) == kMarkerSize + 1);

struct InstallerCode {
  std::string_view code;
  std::string_view bundle_type;
};

// The codes are kept apart from the stem so that no second copy of a whole
// marker sits in the program for the packaging step to trip over.
constexpr std::array<InstallerCode, 5> kInstallerCodes = {{
    {"DEB", "deb"},
    {"RPM", "rpm"},
    {"APP", "appimage"},
    {"MSI", "msi"},
    {"NSS", "nsis"},
}};

}  // namespace

std::string installer_marker() {
  // Read through volatile: the bytes change after the build, not in it.
  std::string out(kMarkerSize, '\0');
  const volatile char* source = orvel_installer_marker;
  for (std::size_t i = 0; i < kMarkerSize; ++i) out[i] = source[i];
  return out;
}

std::optional<std::string> bundle_type_of(std::string_view marker) {
  if (marker.size() != kMarkerSize || !marker.starts_with(kMarkerStem)) return std::nullopt;
  const auto code = marker.substr(kMarkerStem.size());
  for (const auto& known : kInstallerCodes) {
    if (code == known.code) return std::string(known.bundle_type);
  }
  return std::nullopt;
}

std::unique_ptr<CommandSet> make_app_commands() {
  auto set = std::make_unique<CommandSet>("app");
  set->sync("name", {}, [](Call& call) -> Outcome { return Json(call.shell().context.config.product_name); });
  // Start-up refuses a version that is not a semantic version, so the
  // configured text is already its semantic-version form.
  set->sync("version", {}, [](Call& call) -> Outcome { return Json(call.shell().context.config.version); });
  set->sync("kivra_version", {}, [](Call&) -> Outcome { return Json(std::string(kKivraVersion)); });
  set->sync("identifier", {}, [](Call& call) -> Outcome { return Json(call.shell().context.config.identifier); });
  set->sync("bundle_type", {}, [](Call&) -> Outcome {
    auto type = bundle_type_of(installer_marker());
    return type ? Json(*type) : Json(nullptr);
  });
  set->sync("supports_multiple_windows", {}, [](Call&) -> Outcome { return Json(true); });
  // register_listener and remove_listener are granted but have no
  // implementation on this platform; dispatch answers "not found".
  return set;
}

}  // namespace orvel::commands
