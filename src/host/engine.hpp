#pragma once
// The browser engine as the shell needs it: the operations a web view must
// offer, whatever engine serves them (WebKitGTK on the Linux desktop, headless
// Chromium over the DevTools pipe in the browser tests, a double in unit tests).
// Every call and every handler runs on the main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/http.hpp"
#include "common/expected.hpp"

namespace orvel::host {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

// Settings of one web view, already resolved by the shell.
struct WebViewSettings {
  std::string label;
  std::string url;                        // first navigation; "about:blank" stays blank
  std::optional<std::string> user_data_folder;
  std::string browser_arguments;          // the computed argument string
  std::optional<std::string> proxy;       // "http://host:port" or "socks5://host:port"
  std::optional<std::string> user_agent;
  bool incognito = false;
  bool transparent = false;
  std::optional<Rgba> background;
  bool zoom_hotkeys = false;
  bool javascript_disabled = false;
  bool general_autofill = true;
  bool https_scheme = false;              // pseudo hosts under https instead of http
  bool drag_drop = true;
  bool focus = true;
  bool visible = true;
  std::vector<std::string> schemes;       // shell schemes served as <name>.localhost
  std::vector<std::string> init_scripts;  // run at document start, in order
};

struct DragEvent {
  enum class Kind { Enter, Over, Drop, Leave } kind;
  std::vector<std::string> paths;  // Enter and Drop only
  double x = 0, y = 0;             // device pixels, relative to the web view
};

// The page-driven events a web view reports to the shell.
struct WebViewHandlers {
  // A request to <scheme>.localhost; answer through the responder, once or never.
  std::function<void(const std::string& scheme, HttpRequest, HttpResponder)> on_scheme_request;
  // Text posted by window.ipc.postMessage, with the posting document's URL.
  std::function<void(const std::string& text, const std::string& url)> on_message;
  // Every top-level navigation; false cancels it.
  std::function<bool(const std::string& url)> on_navigation;
  // Page load: started (content loading) or finished (navigation completed).
  std::function<void(const std::string& url, bool finished)> on_page_load;
  std::function<void(bool focused)> on_focus;
  std::function<void(const DragEvent&)> on_drag;
  // The page called window.close(): the web view goes, its window stays.
  std::function<void()> on_close_requested;
};

class WebView {
 public:
  virtual ~WebView() = default;
  // Runs script in the top document; fire and forget, in call order.
  virtual void evaluate_script(const std::string& script) = 0;
  virtual void navigate(const std::string& url) = 0;
  // Bounds inside the parent window's client area, device pixels.
  struct Bounds {
    std::int32_t x = 0, y = 0;
    std::uint32_t width = 0, height = 0;
  };
  virtual Bounds bounds() const = 0;
  virtual void focus() = 0;
};

// A native window to host a web view in; opaque to the engine interface.
struct NativeParent {
  void* handle = nullptr;
};

class BrowserEngine {
 public:
  virtual ~BrowserEngine() = default;
  // The installed-runtime check, done once at start-up.
  virtual bool runtime_available() = 0;
  // The modal dialog shown when no runtime is installed.
  virtual void show_missing_runtime_dialog() = 0;
  // Creates a web view whose scripts and schemes are in place before its
  // first navigation starts.
  virtual Expected<std::unique_ptr<WebView>> create_webview(NativeParent parent, const WebViewSettings& settings,
                                                            WebViewHandlers handlers) = 0;
};

}  // namespace orvel::host
