#pragma once
// Waiting on the GTK loop, and reading pixels from the screen.
#include <gtk/gtk.h>

#include <chrono>
#include <cstdint>
#include <functional>

namespace orvel::testing {

// Runs the main loop until `done` holds or `ms` pass; returns done().
inline bool spin_until(const std::function<bool()>& done, int ms = 10000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done() && std::chrono::steady_clock::now() < until) {
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    if (done()) break;
    g_usleep(5000);
  }
  return done();
}

// Lets the loop run for a while.
inline void spin_for(int ms) { spin_until([] { return false; }, ms); }

struct Pixel {
  std::uint8_t r, g, b;
  bool operator==(const Pixel&) const = default;
};

// One pixel of the screen at physical coordinates.
inline Pixel screen_pixel(int x, int y) {
  GdkWindow* root = gdk_get_default_root_window();
  const int scale = gdk_window_get_scale_factor(root);
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, x / scale, y / scale, 1, 1);
  if (shot == nullptr) return {0, 0, 0};
  const guchar* p = gdk_pixbuf_get_pixels(shot);
  Pixel out{p[0], p[1], p[2]};
  g_object_unref(shot);
  return out;
}

}  // namespace orvel::testing
