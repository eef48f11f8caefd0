/*
 * Makes frameless GTK windows resizable by placing eight transparent event-box strips, one per
 * side and corner, above the window's overlay content. A primary press on a strip starts the
 * window manager's resize drag for the edge stored on that strip. The strips are kept in a pointer
 * array stored on the window, and update_visibility shows or hides all of them whenever the window
 * state or its resizable property changes.
 */
#include "host/linux/resize_edges.hpp"

#include <array>

namespace orvel::host::linux_gtk {

namespace {

// One strip's layout: alignment pins it to its side or corner, and a spanning dimension stretches
// it across the window.
struct Edge {
  GdkWindowEdge edge;
  GtkAlign halign, valign;
  bool spans_width, spans_height;
  const char* cursor;
};

constexpr std::array<Edge, 8> kEdges{{
    {GDK_WINDOW_EDGE_NORTH, GTK_ALIGN_FILL, GTK_ALIGN_START, true, false, "n-resize"},
    {GDK_WINDOW_EDGE_SOUTH, GTK_ALIGN_FILL, GTK_ALIGN_END, true, false, "s-resize"},
    {GDK_WINDOW_EDGE_WEST, GTK_ALIGN_START, GTK_ALIGN_FILL, false, true, "w-resize"},
    {GDK_WINDOW_EDGE_EAST, GTK_ALIGN_END, GTK_ALIGN_FILL, false, true, "e-resize"},
    {GDK_WINDOW_EDGE_NORTH_WEST, GTK_ALIGN_START, GTK_ALIGN_START, false, false, "nw-resize"},
    {GDK_WINDOW_EDGE_NORTH_EAST, GTK_ALIGN_END, GTK_ALIGN_START, false, false, "ne-resize"},
    {GDK_WINDOW_EDGE_SOUTH_WEST, GTK_ALIGN_START, GTK_ALIGN_END, false, false, "sw-resize"},
    {GDK_WINDOW_EDGE_SOUTH_EAST, GTK_ALIGN_END, GTK_ALIGN_END, false, false, "se-resize"},
}};

const char* const kEdgeKey = "orvel-resize-edge";
const char* const kStripsKey = "orvel-resize-strips";

gboolean on_press(GtkWidget* strip, GdkEventButton* event, gpointer window) {
  // Only a single primary press starts a drag; double clicks and other buttons return FALSE and
  // reach the widgets beneath. Returning TRUE keeps the press from the web view.
  if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY) return FALSE;
  const auto edge = static_cast<GdkWindowEdge>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(strip), kEdgeKey)));
  gtk_window_begin_resize_drag(GTK_WINDOW(window), edge, static_cast<gint>(event->button),
                               static_cast<gint>(event->x_root), static_cast<gint>(event->y_root), event->time);
  return TRUE;
}

// The cursor can be set only once the strip has its own GdkWindow, which exists after realize.
void on_realize(GtkWidget* strip, gpointer cursor_name) {
  GdkWindow* gdk_window = gtk_widget_get_window(strip);
  GdkCursor* cursor = gdk_cursor_new_from_name(gtk_widget_get_display(strip), static_cast<const char*>(cursor_name));
  gdk_window_set_cursor(gdk_window, cursor);
  if (cursor != nullptr) g_object_unref(cursor);
}

void update_visibility(GtkWindow* window) {
  auto* strips = static_cast<GPtrArray*>(g_object_get_data(G_OBJECT(window), kStripsKey));
  if (strips == nullptr) return;
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  // Before the window is realized there is no state, so only the resizable flag decides.
  const GdkWindowState state = gdk_window != nullptr ? gdk_window_get_state(gdk_window) : GdkWindowState{};
  const bool active = gtk_window_get_resizable(window) &&
                      (state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN |
                                GDK_WINDOW_STATE_TILED)) == 0;
  for (guint i = 0; i < strips->len; ++i) gtk_widget_set_visible(GTK_WIDGET(g_ptr_array_index(strips, i)), active);
}

gboolean on_window_state(GtkWidget* window, GdkEventWindowState*, gpointer) {
  update_visibility(GTK_WINDOW(window));
  return FALSE;
}

void on_resizable_changed(GObject* window, GParamSpec*, gpointer) { update_visibility(GTK_WINDOW(window)); }

}  // namespace

void attach_resize_edges(GtkWindow* window, GtkOverlay* overlay) {
  GPtrArray* strips = g_ptr_array_new();
  for (const Edge& e : kEdges) {
    // An event box with its own (transparent) window takes the pointer
    // before the web view beneath it can.
    GtkWidget* strip = gtk_event_box_new();
    gtk_event_box_set_visible_window(GTK_EVENT_BOX(strip), TRUE);
    gtk_widget_set_app_paintable(strip, TRUE);
    gtk_widget_set_halign(strip, e.halign);
    gtk_widget_set_valign(strip, e.valign);
    // Sides are 5 pixels thick and stretch along their edge (-1 keeps the natural size); corners
    // are 10 by 10 squares.
    const int side = e.spans_width || e.spans_height ? kResizeStripWidth : 2 * kResizeStripWidth;
    gtk_widget_set_size_request(strip, e.spans_width ? -1 : side, e.spans_height ? -1 : side);
    gtk_widget_add_events(strip, GDK_BUTTON_PRESS_MASK);
    // The edge travels as object data, so one on_press handler serves all eight strips.
    g_object_set_data(G_OBJECT(strip), kEdgeKey, GINT_TO_POINTER(static_cast<int>(e.edge)));
    g_signal_connect(strip, "button-press-event", G_CALLBACK(on_press), window);
    g_signal_connect(strip, "realize", G_CALLBACK(on_realize), const_cast<char*>(e.cursor));
    gtk_overlay_add_overlay(overlay, strip);
    // Not pass-through, so presses on a strip are not delivered to the web view underneath.
    gtk_overlay_set_overlay_pass_through(overlay, strip, FALSE);
    gtk_widget_show(strip);
    g_ptr_array_add(strips, strip);
  }
  // The array is freed together with the window; it holds no references to the strips themselves.
  g_object_set_data_full(G_OBJECT(window), kStripsKey, strips, reinterpret_cast<GDestroyNotify>(g_ptr_array_unref));
  g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state), nullptr);
  g_signal_connect(window, "notify::resizable", G_CALLBACK(on_resizable_changed), nullptr);
  update_visibility(window);
}

}  // namespace orvel::host::linux_gtk
