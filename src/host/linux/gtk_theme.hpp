#pragma once
// The desktop's light or dark preference as GTK settings express it.
#include <functional>

#include "host/window_system.hpp"

namespace orvel::host::linux_gtk {

Theme desktop_theme();
// Calls `changed` whenever the preference flips, until the returned watch
// is destroyed.
class ThemeWatch {
 public:
  explicit ThemeWatch(std::function<void(Theme)> changed);
  ~ThemeWatch();
  ThemeWatch(const ThemeWatch&) = delete;
  ThemeWatch& operator=(const ThemeWatch&) = delete;

 private:
  static void on_setting_changed(void* settings, void* param, void* self);
  std::function<void(Theme)> changed_;
  Theme last_;
};

}  // namespace orvel::host::linux_gtk
