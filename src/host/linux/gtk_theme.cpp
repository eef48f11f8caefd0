#include "host/linux/gtk_theme.hpp"

#include <gtk/gtk.h>

#include <cstring>
#include <memory>

namespace orvel::host::linux_gtk {

namespace {

bool name_says_dark(const char* theme_name) {
  if (theme_name == nullptr) return false;
  gchar* lower = g_ascii_strdown(theme_name, -1);
  const bool dark = std::strstr(lower, "dark") != nullptr;
  g_free(lower);
  return dark;
}

struct Watch {
  std::function<void(Theme)> changed;
  Theme last;
};

void on_setting_changed(GObject*, GParamSpec*, gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  const Theme now = desktop_theme();
  if (now == watch->last) return;
  watch->last = now;
  watch->changed(now);
}

}  // namespace

Theme desktop_theme() {
  GtkSettings* settings = gtk_settings_get_default();
  if (settings == nullptr) return Theme::Light;
  gboolean prefer_dark = FALSE;
  gchar* theme_name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &theme_name, nullptr);
  const bool dark = prefer_dark || name_says_dark(theme_name);
  g_free(theme_name);
  return dark ? Theme::Dark : Theme::Light;
}

void watch_desktop_theme(std::function<void(Theme)> changed) {
  GtkSettings* settings = gtk_settings_get_default();
  if (settings == nullptr) return;
  auto* watch = new Watch{std::move(changed), desktop_theme()};
  g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(on_setting_changed), watch);
  g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(on_setting_changed), watch);
}

}  // namespace orvel::host::linux_gtk
