// The web-process side of the shell. WebKitGTK cannot serve http itself, so
// requests to the pseudo hosts (http://ipc.localhost/..., http://kivra.localhost/...)
// are rewritten here to the shell's own schemes before they leave the web
// process. It also gives the page window.chrome.webview.postMessage, which
// reports the posting frame's URL from this side, where the page cannot lie.
#include <webkit2/webkit-web-extension.h>

#include <string>
#include <vector>

#include "host/linux/extension_protocol.hpp"

namespace protocol = orvel::host::linux_gtk::extension_protocol;

namespace {

// Filled once by the initialization entry point, before any page is created.
std::vector<std::string> g_schemes;  // shell schemes reachable as <name>.localhost

// "http://ipc.localhost/a?b" -> "ipc://localhost/a?b"; empty when not a pseudo host.
std::string rewritten(const char* uri_text) {
  // G_URI_FLAGS_ENCODED keeps percent-escapes in the path and query as they are.
  GUri* uri = g_uri_parse(uri_text, G_URI_FLAGS_ENCODED, nullptr);
  if (uri == nullptr) return {};
  std::string out;
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  if (scheme != nullptr && host != nullptr &&
      (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0)) {
    gchar* lower_host = g_ascii_strdown(host, -1);
    const std::string h = lower_host;
    g_free(lower_host);
    for (const std::string& name : g_schemes) {
      if (h != name + ".localhost") continue;
      out = name + "://localhost" + g_uri_get_path(uri);
      if (const char* query = g_uri_get_query(uri)) out += std::string("?") + query;
      break;
    }
  }
  g_uri_unref(uri);
  return out;
}

gboolean on_send_request(WebKitWebPage*, WebKitURIRequest* request, WebKitURIResponse*, gpointer) {
  const std::string target = rewritten(webkit_uri_request_get_uri(request));
  if (!target.empty()) webkit_uri_request_set_uri(request, target.c_str());
  // FALSE lets the request continue, with the rewritten URI when one was set.
  return FALSE;
}

// Weak references keep the page's postMessage function from holding its frame and page alive; once
// either is gone, a call does nothing.
struct PostTarget {
  GWeakRef frame;
  GWeakRef page;
};

// Destroy notify for the function's user data, run when the JS function is released.
void free_post_target(gpointer data) {
  auto* target = static_cast<PostTarget*>(data);
  g_weak_ref_clear(&target->frame);
  g_weak_ref_clear(&target->page);
  delete target;
}

void post_message(GPtrArray* args, gpointer data) {
  auto* target = static_cast<PostTarget*>(data);
  auto* frame = static_cast<WebKitFrame*>(g_weak_ref_get(&target->frame));
  auto* page = static_cast<WebKitWebPage*>(g_weak_ref_get(&target->page));
  // Only the first argument is sent; a call with no arguments sends nothing.
  if (frame != nullptr && page != nullptr && args->len > 0) {
    auto* value = static_cast<JSCValue*>(g_ptr_array_index(args, 0));
    // Strings travel as they are; anything else as its JSON text.
    gchar* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : jsc_value_to_json(value, 0);
    const char* url = webkit_frame_get_uri(frame);
    // A value that cannot be turned into text is sent as "null", and a frame without a URI as "".
    GVariant* params = g_variant_new("(ss)", text != nullptr ? text : "null", url != nullptr ? url : "");
    webkit_web_page_send_message_to_view(page, webkit_user_message_new(protocol::kPost, params), nullptr, nullptr,
                                         nullptr);
    g_free(text);
  }
  // g_weak_ref_get returned strong references, which are released here.
  if (frame != nullptr) g_object_unref(frame);
  if (page != nullptr) g_object_unref(page);
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  // Isolated script worlds are left alone; only page scripts in the default world get the binding.
  if (world != webkit_script_world_get_default()) return;
  // Runs for each frame whenever its window object is cleared, so each new document gets a
  // function bound to its own frame.
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  JSCValue* global = jsc_context_get_global_object(context);

  auto* target = new PostTarget;
  g_weak_ref_init(&target->frame, frame);
  g_weak_ref_init(&target->page, page);
  JSCValue* post = jsc_value_new_function_variadic(context, "postMessage", G_CALLBACK(post_message), target,
                                                   free_post_target, G_TYPE_NONE);

  // An existing window.chrome object is kept and extended; anything else is replaced by a fresh
  // object.
  JSCValue* chrome = jsc_value_object_get_property(global, "chrome");
  if (!jsc_value_is_object(chrome)) {
    g_object_unref(chrome);
    chrome = jsc_value_new_object(context, nullptr, nullptr);
    jsc_value_object_set_property(global, "chrome", chrome);
  }
  JSCValue* webview = jsc_value_new_object(context, nullptr, nullptr);
  // The flags omit WRITABLE and CONFIGURABLE, so postMessage cannot be reassigned or deleted on
  // this object.
  jsc_value_object_define_property_data(webview, "postMessage", JSC_VALUE_PROPERTY_ENUMERABLE, post);
  jsc_value_object_set_property(chrome, "webview", webview);

  // These drop this function's own references; the objects stay reachable from the global object.
  g_object_unref(webview);
  g_object_unref(chrome);
  g_object_unref(post);
  g_object_unref(global);
  g_object_unref(context);
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  // The handler is connected before kReady goes out, so the shell is told only once rewriting is
  // in place for this page.
  g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), nullptr);
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(protocol::kReady, nullptr), nullptr, nullptr,
                                       nullptr);
}

}  // namespace

// WebKit looks this entry point up by name when it loads the extension.
extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                                const GVariant* data) {
  // The shell passes the names of its schemes as "as".
  if (data != nullptr && g_variant_is_of_type(const_cast<GVariant*>(data), G_VARIANT_TYPE("as"))) {
    GVariantIter iter;
    const char* name = nullptr;
    g_variant_iter_init(&iter, const_cast<GVariant*>(data));
    while (g_variant_iter_next(&iter, "&s", &name)) g_schemes.emplace_back(name);
  }
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   nullptr);
}
