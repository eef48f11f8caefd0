#pragma once
#include <memory>

#include "commands/command_set.hpp"
#include "host/menu_host.hpp"

namespace orvel::commands {

// `menu`: native menus built by the page. `host` shows them and must outlive
// the set; null where no window system runs (then no window has a menu).
// Every command runs on the main thread.
std::unique_ptr<CommandSet> make_menu_commands(host::MenuHost* host);

}  // namespace orvel::commands
