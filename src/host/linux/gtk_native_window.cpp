/*
 * Implements GtkNativeWindow over a GtkWindow. The constructor converts the record and its
 * physical placement into GTK's logical units, builds a vertical box holding an overlay content
 * slot, and connects five signals with the object as user data. Geometry queries read the realized
 * GdkWindow when there is one and fall back to the GtkWindow's own position and size before
 * realization, multiplying logical values by the integer scale. Configure, scale and activation
 * signals become callbacks only when their values actually change. Closing goes through
 * close_request, and the destroy signal runs on_gone before on_destroyed, after clearing every
 * callback.
 */
#include "host/linux/gtk_native_window.hpp"

#include <cmath>
#include <cstdio>

#include "host/linux/gtk_monitors.hpp"
#include "host/linux/resize_edges.hpp"

namespace orvel::host::linux_gtk {

namespace {

// Integer division truncates: 1001 physical pixels at scale 2 give 500 logical ones.
int logical(std::uint32_t physical, int scale) { return static_cast<int>(physical / static_cast<std::uint32_t>(scale)); }

// The provider is attached to this window's style context alone, matched through a class added for
// it, so each window keeps its own background.
void apply_background(GtkWidget* window, const app::Color& c) {
  // The window's own CSS background paints from its first frame, before
  // the web view (and even before the web process) exists.
  char css[96];
  // 96 bytes hold the fixed text plus three channels of up to three digits and an alpha such as
  // 1.000; an alpha of 128 prints as 0.502.
  std::snprintf(css, sizeof css, "window.orvel-window { background-color: rgba(%u,%u,%u,%.3f); }", c.r, c.g, c.b,
                c.a / 255.0);
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css, -1, nullptr);
  GtkStyleContext* style = gtk_widget_get_style_context(window);
  gtk_style_context_add_class(style, "orvel-window");
  gtk_style_context_add_provider(style, GTK_STYLE_PROVIDER(provider), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The style context keeps its own reference to the provider, so this one can be released.
  g_object_unref(provider);
}

// GTK takes min and max sizes as pairs. A missing min side becomes 0, and a missing max side
// becomes G_MAXSHORT, the largest short value. For example, max_width 800 with no max_height sets
// 800 by G_MAXSHORT.
void apply_size_limits(GtkWindow* window, const app::WindowRecord& r) {
  GdkGeometry geometry{};
  int hints = 0;
  if (r.min_width || r.min_height) {
    geometry.min_width = static_cast<int>(std::lround(r.min_width.value_or(0)));
    geometry.min_height = static_cast<int>(std::lround(r.min_height.value_or(0)));
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (r.max_width || r.max_height) {
    geometry.max_width = r.max_width ? static_cast<int>(std::lround(*r.max_width)) : G_MAXSHORT;
    geometry.max_height = r.max_height ? static_cast<int>(std::lround(*r.max_height)) : G_MAXSHORT;
    hints |= GDK_HINT_MAX_SIZE;
  }
  // A record with no limits sets no hints at all, leaving GTK's defaults in place.
  if (hints != 0) gtk_window_set_geometry_hints(window, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
}

// Only the exact strings dark and light fix a theme; any other value, or none, follows the system
// theme.
std::optional<Theme> theme_of(const std::optional<std::string>& name) {
  if (name == "dark") return Theme::Dark;
  if (name == "light") return Theme::Light;
  return std::nullopt;
}

}  // namespace

// Focus on show is wanted only when the record asks for it and the window can take focus at all.
GtkNativeWindow::GtkNativeWindow(const app::WindowRecord& r, const Placement& placement, GdkPixbuf* icon,
                                 WindowCallbacks callbacks, std::function<void()> on_gone)
    : label_(r.label),
      callbacks_(std::move(callbacks)),
      on_gone_(std::move(on_gone)),
      maximizable_(r.maximizable),
      minimizable_(r.minimizable),
      always_on_top_(r.always_on_top),
      visible_(r.visible),
      focus_(r.focus && r.focusable),
      start_maximized_(r.maximized),
      start_fullscreen_(r.fullscreen),
      fixed_theme_(theme_of(r.theme)) {
  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  window_ = GTK_WINDOW(widget);
  // The weak pointer nulls window_ when GTK destroys the widget, and every method checks it before
  // touching the window.
  g_object_add_weak_pointer(G_OBJECT(widget), reinterpret_cast<gpointer*>(&window_));

  // The scale of the screen the window opens on turns physical pixels back
  // into the logical ones GTK measures in.
  const int scale = std::max(gtk_widget_get_scale_factor(widget), 1);
  gtk_window_set_title(window_, r.title.c_str());
  gtk_window_set_decorated(window_, r.decorations);
  gtk_window_set_resizable(window_, r.resizable);
  gtk_window_set_deletable(window_, r.closable);
  gtk_window_set_default_size(window_, logical(placement.size.width, scale), logical(placement.size.height, scale));
  // The position is divided by scale like the size: physical (1000, 600) at scale 2 moves the
  // window to logical (500, 300).
  if (placement.position) gtk_window_move(window_, placement.position->x / scale, placement.position->y / scale);
  apply_size_limits(window_, r);
  if (r.always_on_top) gtk_window_set_keep_above(window_, TRUE);
  if (r.always_on_bottom) gtk_window_set_keep_below(window_, TRUE);
  if (r.skip_taskbar) gtk_window_set_skip_taskbar_hint(window_, TRUE);
  if (!r.focusable) gtk_window_set_accept_focus(window_, FALSE);
  if (r.visible_on_all_workspaces) gtk_window_stick(window_);
  if (icon != nullptr) gtk_window_set_icon(window_, icon);

  // A transparent window takes an RGBA visual where the screen offers one, paints its own
  // background and gets a fully transparent CSS background; any background color in the record is
  // ignored in that case.
  if (r.transparent) {
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(widget))) gtk_widget_set_visual(widget, rgba);
    gtk_widget_set_app_paintable(widget, TRUE);
    apply_background(widget, app::Color{0, 0, 0, 0});
  } else if (r.background_color) {
    app::Color opaque = *r.background_color;
    // Outside transparency the alpha is forced to 255, so the background is always opaque.
    opaque.a = 255;
    apply_background(widget, opaque);
  }

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* overlay = gtk_overlay_new();
  gtk_widget_set_hexpand(overlay, TRUE);
  gtk_widget_set_vexpand(overlay, TRUE);
  gtk_box_pack_end(GTK_BOX(box), overlay, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(widget), box);
  // Only the box and its children are shown here; the window itself stays hidden until
  // show_as_configured.
  gtk_widget_show_all(box);
  // The box and the overlay are stored under data keys so other code can reach the menu area and
  // the content slot from the window widget alone.
  g_object_set_data(G_OBJECT(widget), "orvel-menu-box", box);
  g_object_set_data(G_OBJECT(widget), "orvel-content-slot", overlay);
  // An undecorated window gets resize edges attached on the overlay instead.
  if (!r.decorations) attach_resize_edges(window_, GTK_OVERLAY(overlay));

  g_signal_connect(widget, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(widget, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(widget, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(widget, "notify::scale-factor", G_CALLBACK(on_scale), this);
  g_signal_connect(widget, "notify::is-active", G_CALLBACK(on_active), this);
  // Stored so the first scale notification is compared against the scale the window was built at.
  last_scale_ = scale;
}

// Nothing is left to undo if GTK already destroyed the window. Otherwise the handlers are
// disconnected first so the destroy below cannot call back into this object while it is being torn
// down, and the weak pointer is removed before the widget goes.
GtkNativeWindow::~GtkNativeWindow() {
  if (window_ == nullptr) return;
  g_signal_handlers_disconnect_by_data(window_, this);
  g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  gtk_widget_destroy(GTK_WIDGET(window_));
}

void GtkNativeWindow::show_as_configured() {
  if (window_ == nullptr) return;
  // Maximize and fullscreen are requested even for hidden windows, so they take effect once the
  // window is shown.
  if (start_maximized_) gtk_window_maximize(window_);
  if (start_fullscreen_) gtk_window_fullscreen(window_);
  if (!visible_) return;
  // Set before showing, so mapping the window does not take focus.
  if (!focus_) gtk_window_set_focus_on_map(window_, FALSE);
  gtk_widget_show(GTK_WIDGET(window_));
  if (focus_) gtk_window_present(window_);
}

void GtkNativeWindow::theme_changed(Theme system_theme) {
  system_theme_ = system_theme;
  if (fixed_theme_ || !callbacks_.on_theme_changed) return;
  callbacks_.on_theme_changed(system_theme);
}

// --- events -----------------------------------------------------------------

gboolean GtkNativeWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self_ptr) {
  static_cast<GtkNativeWindow*>(self_ptr)->close_request();
  return TRUE;  // close_request destroyed the window or someone kept it open
}

// Both callbacks are moved out and all callbacks are cleared before either one runs, so any signal
// reached from inside them finds nothing to call. on_gone runs first so the window system retires
// the object before the app hears of the destruction.
void GtkNativeWindow::on_destroy(GtkWidget*, gpointer self_ptr) {
  auto* self = static_cast<GtkNativeWindow*>(self_ptr);
  auto on_gone = std::move(self->on_gone_);
  auto on_destroyed = std::move(self->callbacks_.on_destroyed);
  self->callbacks_ = {};
  if (on_gone) on_gone();
  if (on_destroyed) on_destroyed();
}

gboolean GtkNativeWindow::on_configure(GtkWidget*, GdkEventConfigure*, gpointer self_ptr) {
  static_cast<GtkNativeWindow*>(self_ptr)->report_geometry();
  // Returning FALSE lets GTK continue its own handling of the configure event.
  return FALSE;
}

void GtkNativeWindow::on_scale(GObject*, GParamSpec*, gpointer self_ptr) {
  auto* self = static_cast<GtkNativeWindow*>(self_ptr);
  // With no window left, the scale is taken as 1.
  const int scale = self->window_ != nullptr ? gtk_widget_get_scale_factor(GTK_WIDGET(self->window_)) : 1;
  if (scale == self->last_scale_) return;
  self->last_scale_ = scale;
  // Example: moving from a scale-1 to a scale-2 monitor reports 2.0, with the inner size already
  // measured at the new scale.
  if (self->callbacks_.on_scale_changed) self->callbacks_.on_scale_changed(double(scale), self->inner_size());
}

void GtkNativeWindow::on_active(GObject*, GParamSpec*, gpointer self_ptr) {
  auto* self = static_cast<GtkNativeWindow*>(self_ptr);
  // Reports the active state as GTK holds it after the change.
  if (self->callbacks_.on_focus_changed) self->callbacks_.on_focus_changed(self->is_focused());
}

void GtkNativeWindow::report_geometry() {
  // GTK sends a configure event for every change; report only real ones.
  const PhysicalSize size = inner_size();
  const PhysicalPosition position = outer_position();
  // Size and position are compared separately, so a pure move reports only on_moved.
  if (size != last_size_) {
    last_size_ = size;
    if (callbacks_.on_resized) callbacks_.on_resized(size);
  }
  if (position != last_position_) {
    last_position_ = position;
    if (callbacks_.on_moved) callbacks_.on_moved(position);
  }
}

// --- geometry ---------------------------------------------------------------

double GtkNativeWindow::scale_factor() const {
  return window_ != nullptr ? double(std::max(gtk_widget_get_scale_factor(GTK_WIDGET(window_)), 1)) : 1.0;
}

// The origin is the client area's top-left corner in root coordinates. Before realization the
// outer position is used instead.
PhysicalPosition GtkNativeWindow::inner_position() const {
  GdkWindow* gdk = window_ != nullptr ? gtk_widget_get_window(GTK_WIDGET(window_)) : nullptr;
  if (gdk == nullptr) return outer_position();
  int x = 0, y = 0;
  gdk_window_get_origin(gdk, &x, &y);
  const int s = static_cast<int>(scale_factor());
  return {x * s, y * s};
}

PhysicalPosition GtkNativeWindow::outer_position() const {
  if (window_ == nullptr) return {};
  const int s = static_cast<int>(scale_factor());
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  // Unrealized: GTK's stored position is used, and frame extents are not known yet.
  if (gdk == nullptr) {
    int x = 0, y = 0;
    gtk_window_get_position(window_, &x, &y);
    return {x * s, y * s};
  }
  GdkRectangle frame{};
  // Frame extents include the window manager's decorations, so the outer position can lie left of
  // and above the inner one.
  gdk_window_get_frame_extents(gdk, &frame);
  return {frame.x * s, frame.y * s};
}

PhysicalSize GtkNativeWindow::inner_size() const {
  if (window_ == nullptr) return {};
  const int s = static_cast<int>(scale_factor());
  int w = 0, h = 0;
  // Before realization there is no GdkWindow, and the size GTK holds for the window is used.
  if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_))) {
    w = gdk_window_get_width(gdk);
    h = gdk_window_get_height(gdk);
  } else {
    gtk_window_get_size(window_, &w, &h);
  }
  return {static_cast<std::uint32_t>(std::max(w, 0) * s), static_cast<std::uint32_t>(std::max(h, 0) * s)};
}

PhysicalSize GtkNativeWindow::outer_size() const {
  GdkWindow* gdk = window_ != nullptr ? gtk_widget_get_window(GTK_WIDGET(window_)) : nullptr;
  // Without a GdkWindow there are no frame extents, so the outer size equals the inner size.
  if (gdk == nullptr) return inner_size();
  const int s = static_cast<int>(scale_factor());
  GdkRectangle frame{};
  gdk_window_get_frame_extents(gdk, &frame);
  return {static_cast<std::uint32_t>(std::max(frame.width, 0) * s),
          static_cast<std::uint32_t>(std::max(frame.height, 0) * s)};
}

std::optional<Monitor> GtkNativeWindow::current_monitor() const {
  GdkWindow* gdk = window_ != nullptr ? gtk_widget_get_window(GTK_WIDGET(window_)) : nullptr;
  // An unrealized window reports the primary monitor; a realized window that GDK cannot place
  // reports none.
  if (gdk == nullptr) return primary_monitor_record();
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(gdk), gdk);
  if (monitor == nullptr) return std::nullopt;
  return monitor_record(monitor);
}

// --- state ------------------------------------------------------------------

GdkWindowState GtkNativeWindow::state() const {
  GdkWindow* gdk = window_ != nullptr ? gtk_widget_get_window(GTK_WIDGET(window_)) : nullptr;
  // An empty state makes every state query below return false.
  return gdk != nullptr ? gdk_window_get_state(gdk) : GdkWindowState{};
}

bool GtkNativeWindow::is_fullscreen() const { return (state() & GDK_WINDOW_STATE_FULLSCREEN) != 0; }
bool GtkNativeWindow::is_minimized() const { return (state() & GDK_WINDOW_STATE_ICONIFIED) != 0; }
bool GtkNativeWindow::is_maximized() const { return (state() & GDK_WINDOW_STATE_MAXIMIZED) != 0; }
bool GtkNativeWindow::is_focused() const { return window_ != nullptr && gtk_window_is_active(window_); }
bool GtkNativeWindow::is_decorated() const { return window_ != nullptr && gtk_window_get_decorated(window_); }
bool GtkNativeWindow::is_resizable() const { return window_ != nullptr && gtk_window_get_resizable(window_); }
bool GtkNativeWindow::is_closable() const { return window_ != nullptr && gtk_window_get_deletable(window_); }
bool GtkNativeWindow::is_visible() const { return window_ != nullptr && gtk_widget_get_visible(GTK_WIDGET(window_)); }
bool GtkNativeWindow::is_enabled() const {
  return window_ != nullptr && gtk_widget_get_sensitive(GTK_WIDGET(window_));
}

std::string GtkNativeWindow::title() const {
  const char* t = window_ != nullptr ? gtk_window_get_title(window_) : nullptr;
  // GTK returns null when no title is set, which becomes an empty string.
  return t != nullptr ? t : "";
}

// A theme fixed by the record wins over the system theme.
Theme GtkNativeWindow::theme() const { return fixed_theme_.value_or(system_theme_); }

// --- actions ----------------------------------------------------------------

void GtkNativeWindow::minimize() {
  if (window_ != nullptr) gtk_window_iconify(window_);
}
void GtkNativeWindow::unminimize() {
  if (window_ != nullptr) gtk_window_deiconify(window_);
}
void GtkNativeWindow::maximize() {
  if (window_ != nullptr) gtk_window_maximize(window_);
}
void GtkNativeWindow::unmaximize() {
  if (window_ != nullptr) gtk_window_unmaximize(window_);
}
void GtkNativeWindow::show() {
  if (window_ != nullptr) gtk_widget_show(GTK_WIDGET(window_));
}
void GtkNativeWindow::hide() {
  if (window_ != nullptr) gtk_widget_hide(GTK_WIDGET(window_));
}
void GtkNativeWindow::set_focus() {
  if (window_ != nullptr) gtk_window_present(window_);
}
void GtkNativeWindow::set_title(const std::string& title) {
  if (window_ != nullptr) gtk_window_set_title(window_, title.c_str());
}

// Without a close handler the window is destroyed at once. With one, the handler decides, and the
// window stays open until something calls destroy.
void GtkNativeWindow::close_request() {
  if (window_ == nullptr) return;
  if (callbacks_.on_close_requested) {
    callbacks_.on_close_requested();
  } else {
    destroy();
  }
}

void GtkNativeWindow::destroy() {
  // Destroying fires the destroy signal, which runs on_gone and on_destroyed; the weak pointer
  // then nulls window_.
  if (window_ != nullptr) gtk_widget_destroy(GTK_WIDGET(window_));
}

Expected<void> GtkNativeWindow::start_dragging() {
  if (window_ == nullptr) return fail("window not found");
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  GdkSeat* seat = display != nullptr ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer == nullptr) return fail("no pointer device to drag the window with");
  int x = 0, y = 0;
  // The pointer position is in root coordinates, the form begin_move_drag takes.
  gdk_device_get_position(pointer, nullptr, &x, &y);
  // The web view holds the implicit grab of the press; GDK releases it
  // before handing the move to the window manager.
  gtk_window_begin_move_drag(window_, GDK_BUTTON_PRIMARY, x, y, gtk_get_current_event_time());
  return {};
}

}  // namespace orvel::host::linux_gtk
