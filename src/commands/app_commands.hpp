#pragma once
// The `app` command set: the application's identity, answered at once on
// the dispatching thread.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "commands/command_set.hpp"

namespace orvel::commands {

// The framework version the page is told, whatever the product version.
inline constexpr std::string_view kKivraVersion = "2.11.5";

// The 27-byte installer marker as it is now in this program's data (the
// packaging step may have overwritten its code).
std::string installer_marker();

// The installer type a whole marker names ("nsis" for ..._NSS), or none.
std::optional<std::string> bundle_type_of(std::string_view marker);

std::unique_ptr<CommandSet> make_app_commands();

}  // namespace orvel::commands
