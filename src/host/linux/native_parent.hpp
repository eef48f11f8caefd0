#pragma once
// What a host::NativeParent holds on Linux: the GtkWindow itself. Inside it,
// a vertical box (menus pack their bar at its start) holds an overlay whose
// main child is the web view and whose overlay children are the resize strips.
#include <gtk/gtk.h>

#include "host/engine.hpp"

namespace orvel::host::linux_gtk {

inline GtkWindow* gtk_window_of(NativeParent parent) { return GTK_WINDOW(parent.handle); }

// The box above the content, for a menu bar; null for a foreign window.
inline GtkBox* menu_box_of(NativeParent parent) {
  return static_cast<GtkBox*>(g_object_get_data(G_OBJECT(parent.handle), "orvel-menu-box"));
}

// Where a web view goes; null for a foreign window.
inline GtkOverlay* content_slot_of(NativeParent parent) {
  return static_cast<GtkOverlay*>(g_object_get_data(G_OBJECT(parent.handle), "orvel-content-slot"));
}

}  // namespace orvel::host::linux_gtk
