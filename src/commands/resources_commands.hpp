#pragma once
#include <memory>

#include "commands/command_set.hpp"

namespace orvel::commands {

// `resources`: close (release a page's hold on an object).
std::unique_ptr<CommandSet> make_resources_commands();

}  // namespace orvel::commands
