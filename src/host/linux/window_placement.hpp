#pragma once
// Where a new window goes and how big it is, from its record and the monitor
// it opens on. Pure arithmetic, so it is tested without a display.
#include <optional>

#include "app/window_record.hpp"
#include "host/window_system.hpp"

namespace orvel::host::linux_gtk {

struct Placement {
  PhysicalSize size;                        // client area
  std::optional<PhysicalPosition> position;  // outer top-left; none lets the window manager choose
};

// `monitor` is the monitor the record's position falls on, or the primary
// one when the record gives none. Undecorated windows only: decorated ones
// get their frame from the window manager around this client size.
Placement place_window(const app::WindowRecord& record, const Monitor& monitor);

}  // namespace orvel::host::linux_gtk
