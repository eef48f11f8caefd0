#pragma once
// File drags over a web view, taken from WebKit so the page never sees them
// as browser drops: files raise enter/over/drop/leave with their paths,
// anything else is refused silently.
#include <gtk/gtk.h>

#include <functional>

#include "host/engine.hpp"

namespace orvel::host::linux_gtk {

void intercept_file_drops(GtkWidget* view, std::function<void(const DragEvent&)> report);

}  // namespace orvel::host::linux_gtk
