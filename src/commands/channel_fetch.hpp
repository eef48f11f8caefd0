#pragma once
// `plugin:__KIVRA_CHANNEL__|fetch`: how the page collects a body that was too
// large to be written into a script. Each stored body can be collected once.
#include <memory>

#include "commands/command_set.hpp"

namespace orvel::commands {

inline constexpr std::string_view kChannelCommandSet = "__KIVRA_CHANNEL__";

std::unique_ptr<CommandSet> channel_fetch_commands();

}  // namespace orvel::commands
