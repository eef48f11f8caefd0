#pragma once
// The command set `event`: listen, unlisten, emit, emit_to.
#include <memory>

#include "commands/command_set.hpp"

namespace orvel::commands {

// The set, with the event plugin script as its page script. Its commands
// reach the bus through Shell::events.
std::unique_ptr<CommandSet> make_event_command_set();

}  // namespace orvel::commands
