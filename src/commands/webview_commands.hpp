#pragma once
// The `webview` command set: which web views are open, and where each sits in
// its window. Bounds come from the main thread, which owns the web views.
#include <memory>

#include "commands/command_set.hpp"

namespace orvel::commands {

std::unique_ptr<CommandSet> make_webview_command_set();

}  // namespace orvel::commands
