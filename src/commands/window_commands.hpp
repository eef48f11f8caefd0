#pragma once
// The `window` command set: queries and title-bar actions on the window that
// hosts the calling page (or another window, by label). Every command runs as
// a task on the command threads and asks the main thread, which owns the
// windows, for the answer.
#include <memory>

#include "commands/command_set.hpp"
#include "common/json.hpp"
#include "host/window_system.hpp"

namespace orvel::commands {

std::unique_ptr<CommandSet> make_window_command_set();

// Result forms shared with the other sets that report geometry.
Json position_json(host::PhysicalPosition position);
Json size_json(host::PhysicalSize size);
Json monitor_json(const std::optional<host::Monitor>& monitor);

// A page's screen coordinate as the window system takes it: clamped to i32,
// truncated toward zero, NaN read as 0.
std::int32_t screen_coordinate(double value);

}  // namespace orvel::commands
