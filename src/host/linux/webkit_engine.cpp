/*
 * Creates WebKitGTK web views for the host. Web contexts are cached per user data folder and
 * incognito flag, custom schemes are registered on them once, and scheme requests are routed to
 * the handlers of the web view that made them. create_webview checks for the runtime and the web
 * process extension, builds settings and user scripts, and places the view in the window's content
 * slot. It then spins the main loop until the extension reports in, and only then navigates to the
 * real URL. A missing runtime shows an error dialog at most once per engine.
 */
#include "host/linux/webkit_engine.hpp"

#include <filesystem>

#include "bridge/script_render.hpp"
#include "host/linux/extension_protocol.hpp"
#include "host/linux/message_dialog.hpp"
#include "host/linux/native_parent.hpp"
#include "host/linux/scheme_request.hpp"
#include "host/linux/webkit_web_view.hpp"

namespace orvel::host::linux_gtk {

namespace {

constexpr const char* kMissingRuntimeError = "Could not find the webview runtime, make sure it is installed";
constexpr const char* kRuntimeDownloadPage = "https://developer.microsoft.com/en-us/microsoft-edge/webview2/";

Error failed(const std::string& why) { return fail("failed to create webview: " + why); }

WebKitSettings* make_settings(const WebViewSettings& s) {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);  // never, whatever the record says
  webkit_settings_set_enable_javascript(settings, !s.javascript_disabled);
  if (s.user_agent) webkit_settings_set_user_agent(settings, s.user_agent->c_str());
  // Media may play without a gesture unless the argument string was replaced.
  const bool autoplay = s.browser_arguments.find("--autoplay-policy=no-user-gesture-required") != std::string::npos;
  webkit_settings_set_media_playback_requires_user_gesture(settings, !autoplay);
  return settings;
}

void apply_background(WebKitWebView* view, const WebViewSettings& s) {
  GdkRGBA color{1, 1, 1, 1};
  // Transparent takes precedence over a colour. A colour's alpha is all or nothing: 0 stays clear,
  // and any other value, such as 128, becomes fully opaque. With neither set, WebKit's own
  // background is kept.
  if (s.transparent) {
    color = {0, 0, 0, 0};
  } else if (s.background) {
    color = {s.background->r / 255.0, s.background->g / 255.0, s.background->b / 255.0,
             s.background->a == 0 ? 0.0 : 1.0};
  } else {
    return;
  }
  webkit_web_view_set_background_color(view, &color);
}

// Spins the main loop until `done` holds or the time is up.
bool wait_for(const std::function<bool()>& done, int timeout_ms) {
  bool timed_out = false;
  // The timer only sets a flag that the loop checks. It removes itself by returning
  // G_SOURCE_REMOVE, so it is removed by hand only if it never fired.
  const guint timer = g_timeout_add(
      static_cast<guint>(timeout_ms), [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &timed_out);
  while (!done() && !timed_out) g_main_context_iteration(nullptr, TRUE);
  if (!timed_out) g_source_remove(timer);
  // Checked once more, so a condition met in the last iteration still counts.
  return done();
}

}  // namespace

WebKitEngine::WebKitEngine(WebKitEngineOptions options) : options_(std::move(options)) {}

WebKitEngine::~WebKitEngine() {
  // Each cached context holds the one reference taken when it was created, released with the
  // engine.
  for (auto& [key, entry] : contexts_) g_object_unref(entry.context);
}

bool WebKitEngine::runtime_available() {
  // runtime_missing forces the failure path even when WebKit is present.
  return !options_.runtime_missing && webkit_get_major_version() >= 2;
}

void WebKitEngine::show_missing_runtime_dialog() {
  dialog_shown_ = true;
  MessageDialog dialog;
  dialog.kind = MessageDialog::Kind::Error;
  dialog.title = "Error";
  dialog.text =
      "Could not find the WebView2 Runtime.\n\n"
      "Make sure it is installed or download it from {link}\n\n"
      "You may have it installed on another user account, but it is not available for this one.\n";
  dialog.link = kRuntimeDownloadPage;
  run_message_dialog(dialog);
}

WebKitEngine::Context& WebKitEngine::context_for(const WebViewSettings& s) {
  // No folder and an empty folder share one key; a folder used both normally and incognito gets
  // two contexts.
  const std::string folder = s.user_data_folder.value_or("");
  auto key = std::make_pair(folder, s.incognito);
  auto found = contexts_.find(key);
  if (found != contexts_.end()) return found->second;

  WebKitWebsiteDataManager* data = nullptr;
  if (s.incognito) {
    // Private mode: the profile lives in memory only.
    data = webkit_website_data_manager_new_ephemeral();
  } else if (!folder.empty()) {
    const std::string cache = (std::filesystem::path(folder) / "cache").string();
    data = webkit_website_data_manager_new("base-data-directory", folder.c_str(), "base-cache-directory",
                                           cache.c_str(), nullptr);
  } else {
    data = webkit_website_data_manager_new(nullptr);
  }
  if (s.proxy) {
    WebKitNetworkProxySettings* proxy = webkit_network_proxy_settings_new(s.proxy->c_str(), nullptr);
    webkit_website_data_manager_set_network_proxy_settings(data, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy);
    webkit_network_proxy_settings_free(proxy);
  }
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  webkit_web_context_set_web_extensions_directory(context, options_.extensions_dir.c_str());
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_WEB_BROWSER);
  return contexts_.emplace(key, Context{context, {}}).first->second;
}

void WebKitEngine::register_schemes(Context& entry, const std::vector<std::string>& schemes) {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(entry.context);
  for (const std::string& name : schemes) {
    // Schemes already on this context are skipped, so each is registered once per context.
    if (!entry.schemes.insert(name).second) continue;
    // The handler receives its scheme name as user data: a g_strdup copy that g_free releases.
    webkit_web_context_register_uri_scheme(entry.context, name.c_str(), &WebKitEngine::on_scheme_request,
                                           g_strdup(name.c_str()), g_free);
    // The page fetches these across origins and from secure pages.
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
    webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
  }
  // Web processes started from now on learn every scheme to rewrite.
  GVariantBuilder names;
  g_variant_builder_init(&names, G_VARIANT_TYPE("as"));
  for (const std::string& name : entry.schemes) g_variant_builder_add(&names, "s", name.c_str());
  // The list replaces the previous one and covers every scheme on the context, not only this
  // call's.
  webkit_web_context_set_web_extensions_initialization_user_data(entry.context, g_variant_builder_end(&names));
}

void WebKitEngine::on_scheme_request(WebKitURISchemeRequest* request, gpointer scheme_name) {
  const std::string scheme = static_cast<const char*>(scheme_name);
  WebKitWebViewHost* host = WebKitWebViewHost::of(webkit_uri_scheme_request_get_web_view(request));
  // A request from a view with no host or no scheme handler fails as not found instead of hanging.
  if (host == nullptr || !host->handlers().on_scheme_request) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no web view for this request");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The page sees http or https according to the view's own settings.
  const std::string pseudo_scheme = host->settings().https_scheme ? "https" : "http";
  host->handlers().on_scheme_request(scheme, read_scheme_request(request, scheme, pseudo_scheme),
                                     scheme_responder(request));
}

Expected<std::unique_ptr<WebView>> WebKitEngine::create_webview(NativeParent parent, const WebViewSettings& s,
                                                                WebViewHandlers handlers) {
  if (!runtime_available()) {
    // The dialog is shown once; later calls only return the error.
    if (!dialog_shown_) show_missing_runtime_dialog();
    return fail(kMissingRuntimeError);
  }
  if (parent.handle == nullptr) return failed("no parent window");
  // Without the extension, a pseudo-host request would leave for a real
  // server on 127.0.0.1; no web view is made then.
  const auto library = std::filesystem::path(options_.extensions_dir) / extension_protocol::kLibraryName;
  std::error_code missing;
  if (!std::filesystem::is_regular_file(library, missing))
    return failed("the web process extension is missing from " + options_.extensions_dir);

  // Views with the same folder and incognito setting share this context and its registered
  // schemes.
  Context& entry = context_for(s);
  register_schemes(entry, s.schemes);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // The extension defines window.chrome.webview.postMessage when the window
  // object is cleared; the message-port script builds window.ipc on it, ahead
  // of the web view's own list.
  std::vector<std::string> scripts = {bridge::message_port_script()};
  scripts.insert(scripts.end(), s.init_scripts.begin(), s.init_scripts.end());
  for (const std::string& script : scripts) {
    WebKitUserScript* user_script =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, user_script);
    webkit_user_script_unref(user_script);
  }
  WebKitSettings* settings = make_settings(s);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", entry.context,
                                            "user-content-manager", content, "settings", settings, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  // Sinks the new widget's floating reference, so the view stays alive across the container calls
  // below.
  g_object_ref_sink(view);
  apply_background(view, s);

  GtkWidget* widget = GTK_WIDGET(view);
  // A window without a content slot gets the view as its direct child.
  if (GtkOverlay* slot = content_slot_of(parent)) {
    gtk_container_add(GTK_CONTAINER(slot), widget);
  } else {
    gtk_container_add(GTK_CONTAINER(gtk_window_of(parent)), widget);
  }
  gtk_widget_set_visible(widget, s.visible);
  auto host = std::make_unique<WebKitWebViewHost>(view, s, std::move(handlers));
  g_object_unref(view);  // the host and the parent hold it now

  // Start the web process on a blank page and wait for the extension to
  // confirm itself there before the first real navigation.
  webkit_web_view_load_uri(view, "about:blank");
  WebKitWebViewHost* raw = host.get();
  // On timeout the host is destroyed on return and creation fails.
  if (!wait_for([raw] { return raw->started(); }, options_.extension_timeout_ms))
    return failed("the web process extension did not load");
  host->start_reporting();

  // The blank page is already loading, so about:blank needs no second navigation.
  if (s.url != "about:blank") host->navigate(s.url);
  // Focus is taken only when the view is visible.
  if (s.focus && s.visible) host->focus();
  return std::unique_ptr<WebView>(std::move(host));
}

}  // namespace orvel::host::linux_gtk
