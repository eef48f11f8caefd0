/*
 * Declares GtkNativeWindow, which owns one GTK top-level window and answers the NativeWindow
 * queries and actions from it in physical pixels. GTK signals reach the object through static
 * handlers that receive it as user data. The weak window_ pointer tells every method whether the
 * GTK window still exists. The window system constructs it and then calls show_as_configured, and
 * the destroy signal hands control back through on_gone and the callbacks.
 */
#pragma once
// One GTK top-level window behind the NativeWindow interface.
#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

#include "app/window_record.hpp"
#include "host/linux/window_placement.hpp"
#include "host/window_system.hpp"

namespace orvel::host::linux_gtk {

class GtkNativeWindow final : public NativeWindow {
 public:
  // Builds the GTK window and its content box; does not show it.
  // `on_gone` runs from the window's destroy signal, before on_destroyed.
  GtkNativeWindow(const app::WindowRecord& record, const Placement& placement, GdkPixbuf* icon,
                  WindowCallbacks callbacks, std::function<void()> on_gone);
  ~GtkNativeWindow() override;

  // Null once GTK has destroyed the window, because window_ is a weak pointer.
  GtkWindow* gtk_window() const { return window_; }
  // Shows the window (and focuses it) as its record says.
  void show_as_configured();
  // Records the system theme and passes it to on_theme_changed only when the record did not fix a
  // theme.
  void theme_changed(Theme system_theme);

  const std::string& label() const override { return label_; }
  NativeParent native_parent() override { return NativeParent{window_}; }
  // Replaces the whole callback set, including on_destroyed; an empty set silences every event.
  void set_callbacks(WindowCallbacks callbacks) override { callbacks_ = std::move(callbacks); }

  double scale_factor() const override;
  PhysicalPosition inner_position() const override;
  PhysicalPosition outer_position() const override;
  PhysicalSize inner_size() const override;
  PhysicalSize outer_size() const override;
  std::optional<Monitor> current_monitor() const override;

  bool is_fullscreen() const override;
  bool is_minimized() const override;
  bool is_maximized() const override;
  bool is_focused() const override;
  bool is_decorated() const override;
  bool is_resizable() const override;
  // These three flags come from the record at construction and are not read back from GTK.
  bool is_maximizable() const override { return maximizable_; }
  bool is_minimizable() const override { return minimizable_; }
  bool is_closable() const override;
  bool is_visible() const override;
  bool is_enabled() const override;
  bool is_always_on_top() const override { return always_on_top_; }
  std::string title() const override;
  Theme theme() const override;

  void minimize() override;
  void unminimize() override;
  void maximize() override;
  void unmaximize() override;
  void show() override;
  void hide() override;
  void set_focus() override;
  void set_title(const std::string& title) override;
  void close_request() override;
  void destroy() override;
  Expected<void> start_dragging() override;

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
  static void on_scale(GObject*, GParamSpec*, gpointer self);
  static void on_active(GObject*, GParamSpec*, gpointer self);

  GdkWindowState state() const;
  void report_geometry();

  std::string label_;
  GtkWindow* window_ = nullptr;  // weak: null once GTK destroyed it
  WindowCallbacks callbacks_;
  std::function<void()> on_gone_;
  bool maximizable_, minimizable_, always_on_top_, visible_, focus_;
  bool start_maximized_, start_fullscreen_;
  std::optional<Theme> fixed_theme_;
  Theme system_theme_ = Theme::Light;
  // Empty until the first configure event, so the first size and position are always reported.
  std::optional<PhysicalSize> last_size_;
  std::optional<PhysicalPosition> last_position_;
  // The last scale seen, so notifications that leave the value unchanged are ignored.
  int last_scale_ = 0;
};

}  // namespace orvel::host::linux_gtk
