/*
 * Keeps the shell's table of windows and their web views, and builds new windows. create_window
 * checks the engine and prepares the settings, creates the native window with its callbacks, then
 * creates the web view with handlers tied to an IPC endpoint, and registers the view with both the
 * table and the shell's script registry. Callbacks and handlers capture the shell by reference and
 * labels by value, and look up event state by label on each call, so events stop once a window's
 * entry is gone.
 */
#include <utility>

#include "app/startup.hpp"
#include "app/window_table.hpp"
#include "bridge/ipc_endpoint.hpp"
#include "bridge/script_list.hpp"
#include "bridge/webviews.hpp"
#include "commands/resource_table.hpp"
#include "events/window_events.hpp"
#include "host/main_thread.hpp"
#include "host/platform.hpp"
#include "host/webview_setup.hpp"
#include "host/window_system.hpp"

namespace orvel::app {

WindowTable::WindowTable() = default;
WindowTable::~WindowTable() = default;

host::WebView* WindowTable::webview(std::string_view label) const {
  auto it = webviews_.find(label);
  return it == webviews_.end() ? nullptr : it->second.view.get();
}

// Scans every web view linearly and returns the labels in label order; an unknown window gives an
// empty list.
std::vector<std::string> WindowTable::webviews_in(std::string_view window_label) const {
  std::vector<std::string> labels;
  for (const auto& [label, entry] : webviews_)
    if (entry.window_label == window_label) labels.push_back(label);
  return labels;
}

events::WindowEvents* WindowTable::window_events(std::string_view window_label) const {
  auto it = windows_.find(window_label);
  return it == windows_.end() ? nullptr : it->second.get();
}

void WindowTable::add_window(std::string label, std::unique_ptr<events::WindowEvents> events) {
  // A second window under the same label replaces the earlier event state.
  windows_.insert_or_assign(std::move(label), std::move(events));
}

void WindowTable::add_webview(std::string label, WebViewEntry entry) {
  webviews_.insert_or_assign(std::move(label), std::move(entry));
}

void WindowTable::remove_webview(std::string_view label) {
  auto it = webviews_.find(label);
  if (it == webviews_.end()) return;
  // Moved out first: the engine object may call back into the table while it goes.
  auto gone = std::move(it->second);
  // The view held in gone is destroyed at the closing brace, after this erase, so a callback
  // during its destruction finds the label already gone.
  webviews_.erase(it);
}

void WindowTable::remove_window(std::string_view label) {
  // Web views go before the window's event state. webviews_in copies the labels first, so removing
  // entries does not disturb the loop.
  for (const auto& webview : webviews_in(label)) remove_webview(webview);
  if (auto it = windows_.find(label); it != windows_.end()) windows_.erase(it);
}

namespace {

constexpr const char* kRuntimeMissing = "Could not find the webview runtime, make sure it is installed";

// The web view leaves the shell's registry before its engine object goes, so
// no queued script can reach a dead view.
void drop_webview(Shell& shell, const std::string& label) {
  shell.webviews->remove(label);
  if (shell.window_table) shell.window_table->remove_webview(label);
  // Objects the page held go with it.
  if (shell.resources) shell.resources->drop_webview(label);
}

events::WindowEvents* events_of(Shell& shell, const std::string& window_label) {
  return shell.window_table ? shell.window_table->window_events(window_label) : nullptr;
}

bool hosts_webview(Shell& shell, const std::string& window_label) {
  return shell.window_table && !shell.window_table->webviews_in(window_label).empty();
}

host::WindowCallbacks window_callbacks(Shell& shell, const std::string& label) {
  host::WindowCallbacks callbacks;
  // Each callback holds the shell by reference, so the shell must outlive the native window.
  callbacks.on_resized = [&shell, label](host::PhysicalSize inner) {
    if (auto* events = events_of(shell, label)) events->resized(inner);
  };
  callbacks.on_moved = [&shell, label](host::PhysicalPosition outer) {
    if (auto* events = events_of(shell, label)) events->moved(outer);
  };
  // A window with a web view reports the web view's focus instead.
  callbacks.on_focus_changed = [&shell, label](bool focused) {
    if (hosts_webview(shell, label)) return;
    if (auto* events = events_of(shell, label)) events->focus_changed(focused);
  };
  callbacks.on_scale_changed = [&shell, label](double scale, host::PhysicalSize inner) {
    if (auto* events = events_of(shell, label)) events->scale_changed(scale, inner);
  };
  callbacks.on_theme_changed = [&shell, label](host::Theme theme) {
    if (auto* events = events_of(shell, label)) events->theme_changed(theme);
  };
  callbacks.on_close_requested = [&shell, label] {
    auto* events = events_of(shell, label);
    // Without event state the close goes ahead; with it, close_requested may refuse and the window
    // stays.
    const bool may_close = events ? events->close_requested() : true;
    if (!may_close) return;
    if (auto* window = shell.windows->find(label)) window->destroy();
  };
  callbacks.on_destroyed = [&shell, label] {
    // Web views are dropped first, then the destroyed event is raised while the window's event
    // state still exists, and then that state and the window's held objects are removed.
    if (shell.window_table)
      for (const auto& webview : shell.window_table->webviews_in(label)) drop_webview(shell, webview);
    if (auto* events = events_of(shell, label)) events->destroyed();
    if (shell.window_table) shell.window_table->remove_window(label);
    if (shell.resources) shell.resources->drop_window(label);
  };
  callbacks.on_drag = [&shell, label](const host::DragEvent& drag) {
    // For windows that host a web view, drags are reported by the web view's on_drag instead,
    // flagged true.
    if (hosts_webview(shell, label)) return;
    if (auto* events = events_of(shell, label)) events->drag(drag, false);
  };
  return callbacks;
}

host::WebViewHandlers webview_handlers(Shell& shell, const std::string& window_label, const std::string& label,
                                       std::shared_ptr<bridge::IpcEndpoint> endpoint, std::string origin) {
  host::WebViewHandlers handlers;
  // The endpoint is shared by the scheme handler, the message handler and the table entry, and the
  // origin is copied in. IPC-scheme requests go to the endpoint; any other scheme is answered with
  // the app scheme response for that origin.
  handlers.on_scheme_request = [endpoint, origin](const std::string& scheme, HttpRequest request,
                                                  HttpResponder respond) {
    if (scheme == host::kIpcScheme) endpoint->handle_protocol(std::move(request), std::move(respond));
    else respond(host::app_scheme_response(request, origin));
  };
  handlers.on_message = [endpoint](const std::string& text, const std::string& url) {
    endpoint->handle_message(text, url);
  };
  // Every navigation is allowed, to any site: the bridge's origin rules
  // decide per request what a page may invoke.
  handlers.on_navigation = [](const std::string&) { return true; };
  handlers.on_page_load = [](const std::string&, bool) {};
  // These report to the window's events under window_label, taking the place of the window-level
  // focus and drag callbacks that hosts_webview suppresses.
  handlers.on_focus = [&shell, window_label](bool focused) {
    if (auto* events = events_of(shell, window_label)) events->focus_changed(focused);
  };
  handlers.on_drag = [&shell, window_label](const host::DragEvent& drag) {
    if (auto* events = events_of(shell, window_label)) events->drag(drag, true);
  };
  // window.close() takes the page away and leaves the window. Deferred: the
  // engine is still inside this web view's own callback.
  handlers.on_close_requested = [&shell, label] {
    shell.main_thread->post([&shell, label] { drop_webview(shell, label); });
  };
  return handlers;
}

}  // namespace

Expected<void> create_window(Shell& shell, const WindowRecord& record) {
  if (!shell.windows || !shell.engine) return fail("no window system to create windows with");
  // The table is created on the first window.
  if (!shell.window_table) shell.window_table = std::make_shared<WindowTable>();

  // With the runtime missing, the engine shows its dialog and the call fails before any settings
  // or native window exist.
  if (!shell.engine->runtime_available()) {
    shell.engine->show_missing_runtime_dialog();
    return fail(kRuntimeMissing);
  }
  // Everything that can be refused is refused before anything native exists.
  auto settings = host::prepare_webview(record, shell.context.config,
                                        host::known_folder(host::KnownFolder::LocalAppData));
  if (!settings) return fail(settings.error());

  const std::string& window_label = record.label;
  const std::string& label = record.label;  // the window's content web view shares its label
  settings->init_scripts = bridge::build_script_list(shell, window_label, label, record.use_https_scheme);

  auto window = shell.windows->create_window(record, window_callbacks(shell, window_label));
  if (!window) return fail(window.error());
  // Event state is registered only when the shell has an event bus; otherwise window_events
  // returns null and the callbacks skip their events.
  if (shell.events)
    shell.window_table->add_window(window_label, std::make_unique<events::WindowEvents>(*shell.events, window_label));

  auto endpoint = std::make_shared<bridge::IpcEndpoint>(shell, label);
  // The origin for app-scheme replies is derived from the prepared URL and the chosen scheme.
  auto handlers = webview_handlers(shell, window_label, label, endpoint,
                                   host::webview_origin(settings->url, settings->https_scheme));
  auto view = shell.engine->create_webview((*window)->native_parent(), *settings, std::move(handlers));
  if (!view) return fail(view.error());

  // The registry closure holds this raw pointer, which is valid only while the table keeps the
  // entry.
  host::WebView* raw = view->get();
  shell.window_table->add_webview(label, {window_label, std::move(*view), endpoint});
  shell.webviews->add(label, window_label, [raw](const std::string& script) { raw->evaluate_script(script); });

  if (shell.events) {
    // Window-created is raised before webview-created, and only after both are registered.
    events::raise_window_created(*shell.events, window_label);
    events::raise_webview_created(*shell.events, label);
  }
  return {};
}

Expected<void> create_configured_windows(Shell& shell) {
  // Windows are created in configuration order. The first failure stops the loop and is returned,
  // and windows created before it stay open.
  for (const auto& record : shell.context.config.windows) {
    if (!record.create) continue;
    if (auto created = create_window(shell, record); !created) return created;
  }
  return {};
}

}  // namespace orvel::app
