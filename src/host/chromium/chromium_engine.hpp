#pragma once
// The browser engine over headless Chromium and its DevTools pipe. Each web
// view is a page target with its own session; there is no desktop window, so
// the native parent is ignored. Protocol events are carried to the main
// thread, where the web view's handlers run.
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "host/chromium/devtools_pipe.hpp"
#include "host/engine.hpp"
#include "host/main_thread.hpp"

namespace orvel::host::chromium {

class PageSession;

// A web view with a few extras for tests that drive the page.
class ChromiumWebView : public WebView {
 public:
  explicit ChromiumWebView(std::shared_ptr<PageSession> session) : session_(std::move(session)) {}
  ~ChromiumWebView() override;

  void evaluate_script(const std::string& script) override;
  void navigate(const std::string& url) override;
  Bounds bounds() const override { return {0, 0, 1280, 800}; }
  void focus() override {}

  // Evaluates an expression (awaiting a promise) and hands its JSON value to
  // `done` on the main thread.
  void evaluate(const std::string& expression, std::function<void(Expected<Json>)> done);
  // Any protocol command in this page's session; `done` runs on the main thread.
  void command(const std::string& method, Json params, std::function<void(Expected<Json>)> done = {});
  // Console calls of the page (type such as "log" or "warning", and the
  // arguments joined by spaces), on the main thread.
  void on_console(std::function<void(const std::string& type, const std::string& text)> handler);

 private:
  std::shared_ptr<PageSession> session_;
};

class ChromiumEngine : public BrowserEngine {
 public:
  struct Options {
    std::string executable = "/usr/lib/chromium/chromium";
    std::string user_data_dir;  // empty: a fresh folder, removed at the end
    std::string log_file;
  };

  ChromiumEngine(MainThread& main_thread, Options options);
  ~ChromiumEngine() override;

  // Starts the browser; create_webview does so when it was not started yet.
  Expected<void> start();

  bool runtime_available() override;
  void show_missing_runtime_dialog() override;
  Expected<std::unique_ptr<WebView>> create_webview(NativeParent parent, const WebViewSettings& settings,
                                                    WebViewHandlers handlers) override;

  // The script each web view runs first: window.chrome.webview.postMessage
  // on top of this engine's binding.
  static std::string message_port_preamble();

 private:
  void on_event(const std::string& method, const Json& params, const std::string& session);

  MainThread& main_thread_;
  Options options_;
  std::string owned_profile_;
  std::shared_ptr<DevToolsPipe> pipe_;
  std::mutex sessions_lock_;
  std::map<std::string, std::weak_ptr<PageSession>> sessions_;
};

}  // namespace orvel::host::chromium
