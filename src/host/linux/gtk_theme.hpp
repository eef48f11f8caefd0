#pragma once
// The desktop's light or dark preference as GTK settings express it.
#include <functional>

#include "host/window_system.hpp"

namespace orvel::host::linux_gtk {

Theme desktop_theme();
// Calls `changed` whenever the preference flips; for the process's life.
void watch_desktop_theme(std::function<void(Theme)> changed);

}  // namespace orvel::host::linux_gtk
