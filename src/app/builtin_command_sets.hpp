#pragma once
#include "app/shell.hpp"
#include "common/expected.hpp"

namespace orvel::app {

// Registers the built-in command sets in their fixed order: path, event,
// window, webview, app, resources, image, menu. There is no tray set.
Expected<void> register_builtin_command_sets(Shell& shell);

}  // namespace orvel::app
