#pragma once
// The window system on GTK 3: the table of native windows by label.
#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/context.hpp"
#include "host/linux/gtk_native_window.hpp"
#include "host/linux/gtk_theme.hpp"
#include "host/window_system.hpp"

namespace orvel::host::linux_gtk {

class GtkWindowSystem final : public WindowSystem {
 public:
  // `end_loop` stops the GTK loop with an exit code.
  explicit GtkWindowSystem(std::function<void(int)> end_loop);
  ~GtkWindowSystem() override;

  // The small icon of every window created afterwards (straight RGBA).
  void set_default_icon(const app::RgbaImage& icon);

  Expected<NativeWindow*> create_window(const app::WindowRecord& record, WindowCallbacks callbacks) override;
  NativeWindow* find(std::string_view label) override;
  std::vector<std::string> labels() const override;

  std::vector<Monitor> available_monitors() const override;
  std::optional<Monitor> primary_monitor() const override;
  std::optional<Monitor> monitor_from_point(std::int32_t x, std::int32_t y) const override;
  Expected<CursorPosition> cursor_position() const override;
  Theme system_theme() const override;

  void show_message_dialog(const MessageDialog& dialog) override;
  void quit(int exit_code) override;

 private:
  void forget(const std::string& label);

  std::function<void(int)> end_loop_;
  GdkPixbuf* icon_ = nullptr;
  std::vector<std::pair<std::string, std::unique_ptr<GtkNativeWindow>>> windows_;
  std::vector<std::unique_ptr<GtkNativeWindow>> retired_;
  unsigned reaper_ = 0;
  unsigned last_window_gone_ = 0;
  std::unique_ptr<ThemeWatch> theme_watch_;
};

}  // namespace orvel::host::linux_gtk
