/*
 * Turns a window record's logical size and position into physical pixels on one monitor. Sizes are
 * rounded and saturated, then optionally shrunk to fit the work area less a margin; the position
 * is either centred in the work area or scaled from the record's x and y, and otherwise left
 * empty.
 */
#include "host/linux/window_placement.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

namespace orvel::host::linux_gtk {

namespace {

// Rounds to nearest and saturates: 800.4 at scale 1.5 is 1200.6 → 1201; NaN, zero or negatives
// give 0, and values past the uint32 range give its maximum.
std::uint32_t to_physical_extent(double logical, double scale) {
  const double v = std::round(logical * scale);
  if (!(v > 0)) return 0;
  return v >= double(std::numeric_limits<std::uint32_t>::max()) ? std::numeric_limits<std::uint32_t>::max()
                                                                  : static_cast<std::uint32_t>(v);
}

std::int32_t centred(std::int32_t origin, std::uint32_t extent, std::uint32_t size) {
  // Integer division truncates toward zero, also for a window larger than
  // the work area.
  const std::int64_t offset = (std::int64_t{extent} - std::int64_t{size}) / 2;
  return static_cast<std::int32_t>(origin + offset);
}

}  // namespace

Placement place_window(const app::WindowRecord& record, const Monitor& monitor) {
  // A zero or negative scale factor falls back to 1.
  const double scale = monitor.scale_factor > 0 ? monitor.scale_factor : 1.0;
  Placement p;
  p.size = {to_physical_extent(record.width, scale), to_physical_extent(record.height, scale)};

  // A Margin enables the clamp with that margin; a bool enables or disables it with no margin.
  // With a 1920 work area and margin 100 the width is at most 1820; a margin at least as wide as
  // the work area clamps to 0.
  if (record.prevent_overflow) {
    std::uint32_t margin_w = 0, margin_h = 0;
    if (const auto* margin = std::get_if<app::Margin>(&*record.prevent_overflow)) {
      margin_w = margin->width;
      margin_h = margin->height;
    }
    const bool enabled = !std::holds_alternative<bool>(*record.prevent_overflow) ||
                         std::get<bool>(*record.prevent_overflow);
    if (enabled) {
      const auto& wa = monitor.work_area.size;
      p.size.width = std::min(p.size.width, wa.width > margin_w ? wa.width - margin_w : 0);
      p.size.height = std::min(p.size.height, wa.height > margin_h ? wa.height - margin_h : 0);
    }
  }

  if (record.center) {
    const auto& wa = monitor.work_area;
    p.position = PhysicalPosition{centred(wa.position.x, wa.size.width, p.size.width),
                                  centred(wa.position.y, wa.size.height, p.size.height)};
  } else if (record.x && record.y) {
    p.position = PhysicalPosition{static_cast<std::int32_t>(std::lround(*record.x * scale)),
                                  static_cast<std::int32_t>(std::lround(*record.y * scale))};
  }
  return p;
}

}  // namespace orvel::host::linux_gtk
