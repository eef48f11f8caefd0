/*
 * Keeps the program's windows in creation order, each a GtkNativeWindow under a unique label, and
 * ends the loop through end_loop once the last one is gone. A window's destroy signal calls
 * forget. forget moves the object to a retired list that is freed at the next idle turn and, when
 * no windows remain, schedules a deferred quit. A ThemeWatch passes desktop theme flips to each
 * live window, and the monitor, cursor and theme queries are handed to the GDK helpers.
 */
#include "host/linux/gtk_window_system.hpp"

#include <algorithm>

#include "app/startup.hpp"
#include "host/linux/gtk_monitors.hpp"
#include "host/linux/gtk_theme.hpp"
#include "host/linux/message_dialog.hpp"
#include "host/linux/window_placement.hpp"

namespace orvel::host::linux_gtk {

GtkWindowSystem::GtkWindowSystem(std::function<void(int)> end_loop) : end_loop_(std::move(end_loop)) {
  // The destructor resets the watch first, so this lambda cannot run while the window list is
  // being torn down.
  theme_watch_ = std::make_unique<ThemeWatch>([this](Theme theme) {
    for (auto& [label, window] : windows_) window->theme_changed(theme);
  });
}

GtkWindowSystem::~GtkWindowSystem() {
  theme_watch_.reset();
  // Pending idle sources hold this as user data, so they are removed before the members they touch
  // are cleared.
  if (reaper_ != 0) g_source_remove(reaper_);
  if (last_window_gone_ != 0) g_source_remove(last_window_gone_);
  windows_.clear();
  retired_.clear();
  if (icon_ != nullptr) g_object_unref(icon_);
}

void GtkWindowSystem::set_default_icon(const app::RgbaImage& icon) {
  if (icon_ != nullptr) g_object_unref(icon_);
  icon_ = nullptr;
  // A bad image only clears the icon: zero width or height, or fewer bytes than width times height
  // times four. A 16 by 16 icon needs at least 1024 bytes.
  if (icon.width == 0 || icon.height == 0 || icon.rgba.size() < std::size_t{icon.width} * icon.height * 4) return;
  GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  // Rows are read as width times four bytes of 8-bit RGBA with alpha and no padding; the pixbuf
  // holds its own reference to the bytes, so they can be released below.
  icon_ = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                    static_cast<int>(icon.height), static_cast<int>(icon.width * 4));
  g_bytes_unref(bytes);
}

Expected<NativeWindow*> GtkWindowSystem::create_window(const app::WindowRecord& record, WindowCallbacks callbacks) {
  // Labels are unique, and a duplicate is refused before any GTK work.
  if (find(record.label) != nullptr) return fail("a window with label `" + record.label + "` already exists");
  if (gdk_display_get_default() == nullptr) return fail("no display to open a window on");

  // The monitor: the primary one, or the one holding the record's position.
  std::optional<Monitor> monitor;
  if (record.x && record.y) {
    // The record's coordinates are scaled by the primary monitor's factor to find a monitor in
    // physical space: (1200, 300) at scale 2 looks for the monitor holding (2400, 600).
    const double scale = primary_monitor_record() ? primary_monitor_record()->scale_factor : 1.0;
    monitor = monitor_at_physical_point(static_cast<std::int32_t>(*record.x * scale),
                                        static_cast<std::int32_t>(*record.y * scale));
  }
  if (!monitor) monitor = primary_monitor_record();
  if (!monitor) return fail("no monitor to place the window on");
  const Placement placement = place_window(record, *monitor);

  const std::string label = record.label;
  auto window = std::make_unique<GtkNativeWindow>(record, placement, icon_, std::move(callbacks),
                                                  [this, label] { forget(label); });
  // The system theme is set before the window is shown, so theme() answers correctly from the
  // start.
  window->theme_changed(desktop_theme());
  GtkNativeWindow* raw = window.get();
  // The window is registered before it is shown, so callbacks fired while showing can find it by
  // label.
  windows_.emplace_back(label, std::move(window));
  raw->show_as_configured();
  return static_cast<NativeWindow*>(raw);
}

void GtkWindowSystem::forget(const std::string& label) {
  // An unknown label is ignored, so a second call for the same window does nothing.
  auto it = std::find_if(windows_.begin(), windows_.end(), [&](const auto& e) { return e.first == label; });
  if (it == windows_.end()) return;
  // The object outlives its destroy signal (and the on_destroyed callback
  // that follows); it is freed at the next idle turn.
  retired_.push_back(std::move(it->second));
  windows_.erase(it);
  // A single reaper source frees every window retired before it runs.
  if (reaper_ == 0) {
    reaper_ = g_idle_add(
        [](gpointer self_ptr) -> gboolean {
          auto* self = static_cast<GtkWindowSystem*>(self_ptr);
          self->reaper_ = 0;
          self->retired_.clear();
          return G_SOURCE_REMOVE;
        },
        this);
  }
  if (windows_.empty() && last_window_gone_ == 0) {
    // The last window is gone: the program ends normally. Deferred so the
    // destroy signal and its callbacks finish first.
    last_window_gone_ = g_idle_add(
        [](gpointer self_ptr) -> gboolean {
          auto* self = static_cast<GtkWindowSystem*>(self_ptr);
          self->last_window_gone_ = 0;
          // Checked again at idle time because a new window may have been created in between; in
          // that case no quit happens.
          if (self->windows_.empty()) self->quit(app::kExitOk);
          return G_SOURCE_REMOVE;
        },
        this);
  }
}

NativeWindow* GtkWindowSystem::find(std::string_view label) {
  for (auto& [l, window] : windows_)
    if (l == label) return window.get();
  return nullptr;
}

std::vector<std::string> GtkWindowSystem::labels() const {
  std::vector<std::string> out;
  for (const auto& [label, window] : windows_) out.push_back(label);
  return out;
}

std::vector<Monitor> GtkWindowSystem::available_monitors() const { return all_monitors(); }
std::optional<Monitor> GtkWindowSystem::primary_monitor() const { return primary_monitor_record(); }

std::optional<Monitor> GtkWindowSystem::monitor_from_point(std::int32_t x, std::int32_t y) const {
  return monitor_at_physical_point(x, y);
}

Expected<CursorPosition> GtkWindowSystem::cursor_position() const {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display != nullptr ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer == nullptr) return fail("no pointer device");
  double x = 0, y = 0;
  gdk_device_get_position_double(pointer, nullptr, &x, &y);
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, static_cast<int>(x), static_cast<int>(y));
  const int scale = monitor != nullptr ? std::max(gdk_monitor_get_scale_factor(monitor), 1) : 1;
  // GDK gives the pointer position in logical pixels; it is scaled by the monitor under it, so
  // (640.5, 360) on a scale-2 monitor gives (1281, 720). With no monitor found, the scale is 1.
  return CursorPosition{x * scale, y * scale};
}

Theme GtkWindowSystem::system_theme() const { return desktop_theme(); }

void GtkWindowSystem::show_message_dialog(const MessageDialog& dialog) { run_message_dialog(dialog); }

void GtkWindowSystem::quit(int exit_code) {
  // Without an end_loop function, quit does nothing.
  if (end_loop_) end_loop_(exit_code);
}

}  // namespace orvel::host::linux_gtk
