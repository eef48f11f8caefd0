/*
 * Reads the desktop's dark preference from GTK settings and watches those settings for changes.
 * The theme counts as dark when the prefer-dark flag is set or the theme name contains dark in any
 * letter case. Without default settings the theme is light and no watch is connected. ThemeWatch
 * remembers its last answer and calls back only when it flips.
 */
#include "host/linux/gtk_theme.hpp"

#include <gtk/gtk.h>

#include <cstring>

namespace orvel::host::linux_gtk {

namespace {

bool name_says_dark(const char* theme_name) {
  if (theme_name == nullptr) return false;
  // The name is lowercased first, so DARK or Dark in a name also counts.
  gchar* lower = g_ascii_strdown(theme_name, -1);
  const bool dark = std::strstr(lower, "dark") != nullptr;
  g_free(lower);
  return dark;
}

}  // namespace

Theme desktop_theme() {
  GtkSettings* settings = gtk_settings_get_default();
  if (settings == nullptr) return Theme::Light;
  gboolean prefer_dark = FALSE;
  gchar* theme_name = nullptr;
  // Both values are read in one call; the theme name comes back as a copy that must be freed.
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &theme_name, nullptr);
  const bool dark = prefer_dark || name_says_dark(theme_name);
  g_free(theme_name);
  return dark ? Theme::Dark : Theme::Light;
}

ThemeWatch::ThemeWatch(std::function<void(Theme)> changed) : changed_(std::move(changed)), last_(desktop_theme()) {
  GtkSettings* settings = gtk_settings_get_default();
  if (settings == nullptr) return;
  g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(on_setting_changed), this);
  g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(on_setting_changed), this);
}

ThemeWatch::~ThemeWatch() {
  // Handlers are disconnected by user data, so no notification reaches the watch after it is
  // destroyed.
  if (GtkSettings* settings = gtk_settings_get_default()) g_signal_handlers_disconnect_by_data(settings, this);
}

void ThemeWatch::on_setting_changed(void*, void*, void* self_ptr) {
  auto* self = static_cast<ThemeWatch*>(self_ptr);
  const Theme now = desktop_theme();
  // Each of the two settings notifies on its own, so a change that leaves the answer the same is
  // dropped.
  if (now == self->last_) return;
  self->last_ = now;
  self->changed_(now);
}

}  // namespace orvel::host::linux_gtk
