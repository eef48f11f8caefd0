/*
 * Takes GTK drag-and-drop on a WebKit view into its own handlers and reports file drags as
 * DragEvents. Each handler stops the signal emission, so WebKit does not act on these drags. A new
 * drag context seen in drag-motion starts tracking and requests its uri-list. The
 * drag-data-received handler then reports Enter, or Drop when a drop is pending. Leave is deferred
 * to an idle callback because GTK also emits it just before a drop. The shared DropState lives as
 * object data on the view and is freed with it.
 */
#include "host/linux/file_drops.hpp"

#include <string>
#include <vector>

namespace orvel::host::linux_gtk {

namespace {

struct DropState {
  std::function<void(const DragEvent&)> report;
  GdkAtom uri_list = gdk_atom_intern_static_string("text/uri-list");
  GdkDragContext* context = nullptr;  // the drag being tracked, if any
  bool has_files = false;            // its enter carried files
  bool awaiting_data = false;
  bool dropping = false;
  double x = 0, y = 0;
  // ID of the idle source that will report Leave; 0 when none is scheduled.
  unsigned pending_leave = 0;
};

bool offers_files(DropState* s, GdkDragContext* context) {
  for (GList* t = gdk_drag_context_list_targets(context); t != nullptr; t = t->next)
    if (GDK_POINTER_TO_ATOM(t->data) == s->uri_list) return true;
  return false;
}

// GTK gives logical pixels; example: 100 at scale factor 2 becomes 200.0.
double device(GtkWidget* view, int v) { return double(v) * gtk_widget_get_scale_factor(view); }

std::vector<std::string> file_paths(GtkSelectionData* data) {
  std::vector<std::string> paths;
  gchar** uris = gtk_selection_data_get_uris(data);
  if (uris == nullptr) return paths;
  for (gchar** u = uris; *u != nullptr; ++u) {
    gchar* path = g_filename_from_uri(*u, nullptr, nullptr);
    // Also skips file URIs that name another host.
    if (path == nullptr) continue;  // not a local file
    // Names that are not valid UTF-8 cannot travel to the page.
    if (g_utf8_validate(path, -1, nullptr)) paths.emplace_back(path);
    g_free(path);
  }
  g_strfreev(uris);
  return paths;
}

void cancel_pending_leave(DropState* s) {
  if (s->pending_leave != 0) g_source_remove(s->pending_leave);
  s->pending_leave = 0;
}

void end_drag(DropState* s) {
  if (s->context != nullptr) g_object_unref(s->context);
  s->context = nullptr;
  s->has_files = s->awaiting_data = s->dropping = false;
}

// A motion that comes before the deferred Leave runs cancels it, so the drag continues.
gboolean on_motion(GtkWidget* view, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
  auto* s = static_cast<DropState*>(data);
  cancel_pending_leave(s);
  s->x = device(view, x);
  s->y = device(view, y);
  // A different context means a new drag; the old one is dropped without reporting Leave.
  if (s->context != context) {
    end_drag(s);
    s->context = GDK_DRAG_CONTEXT(g_object_ref(context));
    if (offers_files(s, context)) {
      // The paths arrive with the data; enter is reported from there.
      s->awaiting_data = true;
      gtk_drag_get_data(view, context, s->uri_list, time);
    }
  } else if (s->has_files && !s->awaiting_data) {
    s->report(DragEvent{DragEvent::Kind::Over, {}, s->x, s->y});
  }
  // Only file drags are accepted, as a copy; action 0 refuses any other drag.
  gdk_drag_status(context, offers_files(s, context) ? GDK_ACTION_COPY : GdkDragAction(0), time);
  return TRUE;
}

gboolean report_leave(gpointer data) {
  auto* s = static_cast<DropState*>(data);
  s->pending_leave = 0;
  if (s->has_files) s->report(DragEvent{DragEvent::Kind::Leave, {}, 0, 0});
  end_drag(s);
  return G_SOURCE_REMOVE;
}

void on_leave(GtkWidget* view, GdkDragContext*, guint, gpointer data) {
  // GTK sends leave right before a drop too; wait a turn to tell them apart.
  auto* s = static_cast<DropState*>(data);
  g_signal_stop_emission_by_name(view, "drag-leave");
  cancel_pending_leave(s);
  // If a drop follows, on_drop cancels this before it runs.
  s->pending_leave = g_idle_add(report_leave, s);
}

gboolean on_drop(GtkWidget* view, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
  auto* s = static_cast<DropState*>(data);
  cancel_pending_leave(s);
  if (!offers_files(s, context)) {
    // A non-file drop is finished as failed and never reported.
    gtk_drag_finish(context, FALSE, FALSE, time);
    end_drag(s);
    return TRUE;
  }
  s->x = device(view, x);
  s->y = device(view, y);
  s->dropping = true;
  // The paths are fetched again for the drop; on_data reports it.
  gtk_drag_get_data(view, context, s->uri_list, time);
  return TRUE;
}

void on_data(GtkWidget* view, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint, guint time,
             gpointer data) {
  auto* s = static_cast<DropState*>(data);
  g_signal_stop_emission_by_name(view, "drag-data-received");
  std::vector<std::string> paths = file_paths(selection);
  if (s->dropping) {
    // Drop is reported when Enter carried files or the drop itself brings paths. The drag is
    // finished as successful without deleting the source.
    if (s->has_files || !paths.empty()) s->report(DragEvent{DragEvent::Kind::Drop, std::move(paths), s->x, s->y});
    gtk_drag_finish(context, TRUE, FALSE, time);
    end_drag(s);
    return;
  }
  // Data for a context other than the tracked one is ignored.
  if (s->awaiting_data && context == s->context) {
    s->awaiting_data = false;
    s->has_files = !paths.empty();
    if (s->has_files) s->report(DragEvent{DragEvent::Kind::Enter, std::move(paths), s->x, s->y});
  }
}

}  // namespace

void intercept_file_drops(GtkWidget* view, std::function<void(const DragEvent&)> report) {
  // One state per view, owned by the view's object data below.
  auto* state = new DropState{};
  state->report = std::move(report);
  // Connected before WebKit's own class handlers, which these replace.
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_motion), state);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_leave), state);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), state);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data), state);
  g_object_set_data_full(G_OBJECT(view), "orvel-file-drops", state, [](gpointer p) {
    auto* s = static_cast<DropState*>(p);
    // A pending idle source is removed so report_leave never runs on freed state.
    if (s->pending_leave != 0) g_source_remove(s->pending_leave);
    if (s->context != nullptr) g_object_unref(s->context);
    delete s;
  });
}

}  // namespace orvel::host::linux_gtk
