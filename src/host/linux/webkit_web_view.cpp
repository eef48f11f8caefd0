/*
 * Wraps one WebKitWebView for the shell. The constructor takes a reference, stores the host
 * pointer on the view's GObject data so the static of() can find it, and connects each signal with
 * the host as user data; the signals then route page messages, navigation decisions, load
 * progress, focus, close and Ctrl-zoom input to the handlers. Two flags gate start-up:
 * extension_ready_ is set by the extension's ready message and blank_loaded_ by a finished load
 * while not reporting. started() needs both, and start_reporting() should follow it so the blank
 * start page never reaches on_navigation or on_page_load.
 */
#include "host/linux/webkit_web_view.hpp"

#include <gdk/gdkkeysyms.h>

#include <algorithm>

#include "host/linux/extension_protocol.hpp"
#include "host/linux/file_drops.hpp"

namespace orvel::host::linux_gtk {

namespace {
// Key for the host pointer in the view's GObject data; the constructor sets it, of() reads it and
// the destructor clears it.
constexpr const char* kHostKey = "orvel-webview-host";
}  // namespace

WebKitWebViewHost::WebKitWebViewHost(WebKitWebView* view, const WebViewSettings& settings, WebViewHandlers handlers)
    : view_(WEBKIT_WEB_VIEW(g_object_ref(view))), settings_(settings), handlers_(std::move(handlers)) {
  g_object_set_data(G_OBJECT(view_), kHostKey, this);
  g_signal_connect(view_, "user-message-received", G_CALLBACK(on_user_message), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "focus-in-event", G_CALLBACK(on_focus_in), this);
  g_signal_connect(view_, "focus-out-event", G_CALLBACK(on_focus_out), this);
  g_signal_connect(view_, "close", G_CALLBACK(on_close), this);
  g_signal_connect(view_, "key-press-event", G_CALLBACK(on_key_press), this);
  g_signal_connect(view_, "scroll-event", G_CALLBACK(on_scroll), this);
  // The drop callback captures this, so the destructor clears the view's "orvel-file-drops" data
  // along with the host key.
  if (settings_.drag_drop) {
    intercept_file_drops(GTK_WIDGET(view_), [this](const DragEvent& event) {
      if (handlers_.on_drag) handlers_.on_drag(event);
    });
  }
}

// Order matters: signals are disconnected and data keys cleared first, so no callback or of()
// lookup reaches a host being destroyed; then the widget leaves its container, and only then does
// the host drop its own reference.
WebKitWebViewHost::~WebKitWebViewHost() {
  g_signal_handlers_disconnect_by_data(view_, this);
  g_object_set_data(G_OBJECT(view_), kHostKey, nullptr);
  g_object_set_data(G_OBJECT(view_), "orvel-file-drops", nullptr);
  if (GtkWidget* parent = gtk_widget_get_parent(GTK_WIDGET(view_)))
    gtk_container_remove(GTK_CONTAINER(parent), GTK_WIDGET(view_));
  g_object_unref(view_);
}

WebKitWebViewHost* WebKitWebViewHost::of(WebKitWebView* view) {
  return view != nullptr ? static_cast<WebKitWebViewHost*>(g_object_get_data(G_OBJECT(view), kHostKey)) : nullptr;
}

std::string WebKitWebViewHost::pseudo_host_url(const std::string& url) const {
  for (const std::string& scheme : settings_.schemes) {
    const std::string prefix = scheme + "://";
    if (url.rfind(prefix, 0) == 0)
      return std::string(settings_.https_scheme ? "https://" : "http://") + scheme + "." + url.substr(prefix.size());
  }
  return url;
}

// No cancellable or callback is passed, so the result and any script error are discarded; the
// explicit length means the script need not be NUL-terminated.
void WebKitWebViewHost::evaluate_script(const std::string& script) {
  webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void WebKitWebViewHost::navigate(const std::string& url) {
  // Scheme URLs are rewritten to their pseudo host before loading, so callers may pass either
  // form.
  webkit_web_view_load_uri(view_, pseudo_host_url(url).c_str());
}

// The allocation is in logical pixels and is multiplied by the integer scale factor (at least 1):
// a 400×300 allocation at scale 2 gives 800×600. Negative sizes clamp to 0.
WebView::Bounds WebKitWebViewHost::bounds() const {
  GtkAllocation a{};
  gtk_widget_get_allocation(GTK_WIDGET(view_), &a);
  const int s = std::max(gtk_widget_get_scale_factor(GTK_WIDGET(view_)), 1);
  return Bounds{a.x * s, a.y * s, static_cast<std::uint32_t>(std::max(a.width, 0) * s),
                static_cast<std::uint32_t>(std::max(a.height, 0) * s)};
}

void WebKitWebViewHost::focus() { gtk_widget_grab_focus(GTK_WIDGET(view_)); }

// --- signals ----------------------------------------------------------------

gboolean WebKitWebViewHost::on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer self_ptr) {
  auto* self = static_cast<WebKitWebViewHost*>(self_ptr);
  // TRUE marks the message handled; unknown names return FALSE so WebKit's default applies. A post
  // needs "(ss)" parameters (text, URL) or it is swallowed; "&s" borrows the strings from the
  // variant, so they are only valid during the handler call.
  const char* name = webkit_user_message_get_name(message);
  if (g_strcmp0(name, extension_protocol::kReady) == 0) {
    self->extension_ready_ = true;
    return TRUE;
  }
  if (g_strcmp0(name, extension_protocol::kPost) == 0) {
    GVariant* params = webkit_user_message_get_parameters(message);
    if (params == nullptr || !g_variant_is_of_type(params, G_VARIANT_TYPE("(ss)"))) return TRUE;
    const char* text = nullptr;
    const char* url = nullptr;
    g_variant_get(params, "(&s&s)", &text, &url);
    if (self->handlers_.on_message) self->handlers_.on_message(text, url);
    return TRUE;
  }
  return FALSE;
}

gboolean WebKitWebViewHost::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                             WebKitPolicyDecisionType type, gpointer self_ptr) {
  auto* self = static_cast<WebKitWebViewHost*>(self_ptr);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      // Links with target=_blank and friends: handled, and nothing opens.
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      // Before start_reporting(), or with no navigation handler, WebKit's default decides; this is
      // how the blank start page loads unreported. Otherwise the handler's bool allows or blocks.
      if (!self->reporting_ || !self->handlers_.on_navigation) return FALSE;
      auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      WebKitURIRequest* request = webkit_navigation_action_get_request(action);
      const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
      if (uri == nullptr) return FALSE;  // left to the engine's default
      if (self->handlers_.on_navigation(uri)) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    default:
      // Responses (and so downloads) keep WebKit's own handling.
      return FALSE;
  }
}

GtkWidget* WebKitWebViewHost::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  // window.open skips decide-policy and asks for a view here: none is given.
  return nullptr;
}

void WebKitWebViewHost::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self_ptr) {
  auto* self = static_cast<WebKitWebViewHost*>(self_ptr);
  // While not reporting, only a finished load matters: it marks the blank start page loaded for
  // started().
  if (!self->reporting_) {
    if (event == WEBKIT_LOAD_FINISHED) self->blank_loaded_ = true;
    return;
  }
  if (!self->handlers_.on_page_load) return;
  const char* uri = webkit_web_view_get_uri(view);
  // Committed reports false and finished reports true; a null URI is passed as "".
  if (event == WEBKIT_LOAD_COMMITTED) self->handlers_.on_page_load(uri != nullptr ? uri : "", false);
  if (event == WEBKIT_LOAD_FINISHED) self->handlers_.on_page_load(uri != nullptr ? uri : "", true);
}

gboolean WebKitWebViewHost::on_focus_in(GtkWidget*, GdkEvent*, gpointer self_ptr) {
  auto* self = static_cast<WebKitWebViewHost*>(self_ptr);
  if (self->handlers_.on_focus) self->handlers_.on_focus(true);
  // FALSE lets GTK's default focus handling continue.
  return FALSE;
}

gboolean WebKitWebViewHost::on_focus_out(GtkWidget*, GdkEvent*, gpointer self_ptr) {
  auto* self = static_cast<WebKitWebViewHost*>(self_ptr);
  if (self->handlers_.on_focus) self->handlers_.on_focus(false);
  return FALSE;
}

void WebKitWebViewHost::on_close(WebKitWebView* view, gpointer self_ptr) {
  // window.close(): the page leaves its window, which itself stays open.
  auto* self = static_cast<WebKitWebViewHost*>(self_ptr);
  // The view is hidden rather than destroyed, so host and view stay alive until the owner reacts
  // to on_close_requested.
  gtk_widget_hide(GTK_WIDGET(view));
  if (self->handlers_.on_close_requested) self->handlers_.on_close_requested();
}

gboolean WebKitWebViewHost::on_key_press(GtkWidget*, GdkEventKey* event, gpointer self_ptr) {
  auto* self = static_cast<WebKitWebViewHost*>(self_ptr);
  // Without Ctrl, or with zoom_hotkeys off, the key goes on to the page. Plus, equal and keypad
  // add multiply zoom by 1.1 up to 5.0 (1.0 → 1.1 → 1.21); minus divides down to 0.25; 0 resets to
  // 1.0.
  if (!self->settings_.zoom_hotkeys || (event->state & GDK_CONTROL_MASK) == 0) return FALSE;
  const double level = webkit_web_view_get_zoom_level(self->view_);
  switch (event->keyval) {
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
      webkit_web_view_set_zoom_level(self->view_, std::min(level * 1.1, 5.0));
      return TRUE;
    case GDK_KEY_minus:
    case GDK_KEY_KP_Subtract:
      webkit_web_view_set_zoom_level(self->view_, std::max(level / 1.1, 0.25));
      return TRUE;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
      webkit_web_view_set_zoom_level(self->view_, 1.0);
      return TRUE;
    default:
      return FALSE;
  }
}

gboolean WebKitWebViewHost::on_scroll(GtkWidget*, GdkEventScroll* event, gpointer self_ptr) {
  auto* self = static_cast<WebKitWebViewHost*>(self_ptr);
  // A discrete up step, or a smooth scroll with negative dy, zooms in; every other direction,
  // including sideways and smooth with dy ≥ 0, zooms out, with the same factor and limits. The
  // event is consumed, so the page does not scroll.
  if (!self->settings_.zoom_hotkeys || (event->state & GDK_CONTROL_MASK) == 0) return FALSE;
  double dx = 0, dy = 0;
  const bool up = event->direction == GDK_SCROLL_UP ||
                  (event->direction == GDK_SCROLL_SMOOTH && gdk_event_get_scroll_deltas(reinterpret_cast<GdkEvent*>(event), &dx, &dy) && dy < 0);
  const double level = webkit_web_view_get_zoom_level(self->view_);
  webkit_web_view_set_zoom_level(self->view_, up ? std::min(level * 1.1, 5.0) : std::max(level / 1.1, 0.25));
  return TRUE;
}

}  // namespace orvel::host::linux_gtk
