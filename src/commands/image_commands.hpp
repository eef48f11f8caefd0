#pragma once
#include <memory>

#include "commands/command_set.hpp"

namespace orvel::commands {

// `image`: new, rgba, size; from_bytes and from_path always refused.
std::unique_ptr<CommandSet> make_image_commands();

}  // namespace orvel::commands
