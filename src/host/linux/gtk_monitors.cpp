/*
 * Turns GDK monitors into Monitor records in physical pixels by multiplying each logical rectangle
 * GDK reports by the monitor's integer scale factor. all_monitors walks the default display in
 * GDK's index order, and monitor_at_physical_point searches that list, so the first monitor whose
 * rectangle holds the point wins. Without a default display the lookups return an empty list, null
 * or nullopt instead of failing.
 */
#include "host/linux/gtk_monitors.hpp"

#include <algorithm>

namespace orvel::host::linux_gtk {

namespace {

// Example: a logical origin of (100, 50) on a scale-2 monitor becomes physical (200, 100).
PhysicalPosition scaled_position(const GdkRectangle& r, int scale) {
  return {static_cast<std::int32_t>(r.x) * scale, static_cast<std::int32_t>(r.y) * scale};
}

// Negative widths or heights are clamped to zero before scaling so the unsigned cast cannot wrap;
// a 1280 by 720 logical area at scale 2 gives 2560 by 1440.
PhysicalSize scaled_size(const GdkRectangle& r, int scale) {
  return {static_cast<std::uint32_t>(std::max(r.width, 0) * scale),
          static_cast<std::uint32_t>(std::max(r.height, 0) * scale)};
}

}  // namespace

Monitor monitor_record(GdkMonitor* monitor) {
  // A reported scale below 1 is treated as 1, so sizes never collapse to zero or flip sign.
  const int scale = std::max(gdk_monitor_get_scale_factor(monitor), 1);
  GdkRectangle geometry{}, work{};
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work);
  Monitor record;
  // The model string may be null; the name then keeps its default value.
  if (const char* model = gdk_monitor_get_model(monitor)) record.name = model;
  record.size = scaled_size(geometry, scale);
  record.position = scaled_position(geometry, scale);
  record.work_area = {scaled_position(work, scale), scaled_size(work, scale)};
  record.scale_factor = static_cast<double>(scale);
  return record;
}

std::vector<Monitor> all_monitors() {
  std::vector<Monitor> out;
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return out;
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) out.push_back(monitor_record(gdk_display_get_monitor(display, i)));
  return out;
}

GdkMonitor* primary_gdk_monitor() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return nullptr;
  if (GdkMonitor* primary = gdk_display_get_primary_monitor(display)) return primary;
  // Falls back to index 0, and returns null only when the display lists no monitors at all.
  return gdk_display_get_n_monitors(display) > 0 ? gdk_display_get_monitor(display, 0) : nullptr;
}

std::optional<Monitor> primary_monitor_record() {
  GdkMonitor* monitor = primary_gdk_monitor();
  if (monitor == nullptr) return std::nullopt;
  return monitor_record(monitor);
}

std::optional<Monitor> monitor_at_physical_point(std::int32_t x, std::int32_t y) {
  for (const Monitor& m : all_monitors()) {
    // Bounds are widened to 64 bits so position plus size cannot overflow. The rectangle is
    // half-open: a monitor at x 0 that is 2560 wide does not hold x 2560, which belongs to its
    // right-hand neighbour.
    const std::int64_t left = m.position.x, top = m.position.y;
    if (x >= left && y >= top && x < left + std::int64_t{m.size.width} && y < top + std::int64_t{m.size.height})
      return m;
  }
  return std::nullopt;
}

}  // namespace orvel::host::linux_gtk
