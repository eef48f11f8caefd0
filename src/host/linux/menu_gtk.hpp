#pragma once
// Native menus on GTK 3: menu bars packed above a window's content with their
// accelerators, context menus, and the predefined items' actions.
#include <memory>

#include "host/menu_host.hpp"
#include "host/window_system.hpp"

namespace orvel::host::linux_gtk {

// `windows` must outlive the host.
std::unique_ptr<MenuHost> make_gtk_menu_host(WindowSystem& windows);

}  // namespace orvel::host::linux_gtk
