#include "app/builtin_command_sets.hpp"

#include "commands/app_commands.hpp"
#include "commands/event_commands.hpp"
#include "commands/image_commands.hpp"
#include "commands/menu_commands.hpp"
#include "commands/path_commands.hpp"
#include "commands/registry.hpp"
#include "commands/resource_table.hpp"
#include "commands/resources_commands.hpp"
#include "commands/webview_commands.hpp"
#include "commands/window_commands.hpp"
#include "events/shell_event_bus.hpp"

namespace orvel::app {

Expected<void> register_builtin_command_sets(Shell& shell) {
  if (!shell.events) shell.events = events::make_event_bus(shell);
  if (!shell.resources) shell.resources = std::make_unique<resources::Tables>();

  // The order is visible to pages: the scripts of path, event and window run
  // in this order, and dispatch searches the sets in it.
  auto& sets = *shell.command_sets;
  sets.add(commands::make_path_commands());
  sets.add(commands::make_event_command_set());
  sets.add(commands::make_window_command_set());
  sets.add(commands::make_webview_command_set());
  sets.add(commands::make_app_commands());
  sets.add(commands::make_resources_commands());
  sets.add(commands::make_image_commands());
  sets.add(commands::make_menu_commands(shell.menus));
  // No tray set: its granted commands answer "plugin tray not found".
  return {};
}

}  // namespace orvel::app
