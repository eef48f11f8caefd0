#pragma once
// A window without a frame gets no resize borders from the window manager.
// Invisible strips along every edge and corner, stacked above the web view,
// hand a press to the window manager's own resize.
#include <gtk/gtk.h>

namespace orvel::host::linux_gtk {

// Logical pixels of each edge strip; corners are squares twice as wide.
inline constexpr int kResizeStripWidth = 5;

// Adds the strips as overlay children of `overlay`, acting on `window`.
// They hide themselves while the window is maximized, full screen or not
// resizable.
void attach_resize_edges(GtkWindow* window, GtkOverlay* overlay);

}  // namespace orvel::host::linux_gtk
