#pragma once
// Monitor records in physical pixels from GDK, which measures in logical
// (application) pixels at an integer scale.
#include <gdk/gdk.h>

#include <optional>
#include <vector>

#include "host/window_system.hpp"

namespace orvel::host::linux_gtk {

Monitor monitor_record(GdkMonitor* monitor);
std::vector<Monitor> all_monitors();
std::optional<Monitor> primary_monitor_record();
std::optional<Monitor> monitor_at_physical_point(std::int32_t x, std::int32_t y);
// The primary monitor, or the first one where none is marked primary.
GdkMonitor* primary_gdk_monitor();

}  // namespace orvel::host::linux_gtk
