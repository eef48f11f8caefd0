#pragma once
// A stand-in browser engine for unit tests. Web views it creates record the
// scripts evaluated in them; a test plays the page by submitting scheme
// requests and posted messages through the handlers the shell gave the web
// view, and reads the HTTP answers it got back.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/http.hpp"
#include "host/engine.hpp"

namespace orvel::testing {

// What a test sees of one web view.
struct WebViewRecord {
  host::WebViewSettings settings;
  host::WebViewHandlers handlers;
  std::vector<std::string> scripts;      // evaluated, in order
  std::vector<std::string> navigations;  // navigate() calls
  host::WebView::Bounds bounds;
  int focus_calls = 0;
  bool alive = true;
};

// One answered (or not yet answered) scheme request.
struct CapturedAnswer {
  std::optional<HttpResponse> response;
  int answers = 0;
  bool answered() const { return answers > 0; }
  std::string body_text() const { return response ? std::string(response->body.begin(), response->body.end()) : ""; }
  const std::string* header(std::string_view name) const { return response ? response->headers.find(name) : nullptr; }
};

class WebViewDouble : public host::WebView {
 public:
  explicit WebViewDouble(std::shared_ptr<WebViewRecord> record) : record_(std::move(record)) {}
  ~WebViewDouble() override { record_->alive = false; }
  void evaluate_script(const std::string& script) override { record_->scripts.push_back(script); }
  void navigate(const std::string& url) override { record_->navigations.push_back(url); }
  Bounds bounds() const override { return record_->bounds; }
  void focus() override { ++record_->focus_calls; }

 private:
  std::shared_ptr<WebViewRecord> record_;
};

class EngineDouble : public host::BrowserEngine {
 public:
  bool runtime_available() override { return runtime_installed; }
  void show_missing_runtime_dialog() override { ++missing_runtime_dialogs; }

  Expected<std::unique_ptr<host::WebView>> create_webview(host::NativeParent, const host::WebViewSettings& settings,
                                                          host::WebViewHandlers handlers) override {
    if (fail_creation) return fail(*fail_creation);
    auto record = std::make_shared<WebViewRecord>();
    record->settings = settings;
    record->handlers = std::move(handlers);
    webviews[settings.label] = record;
    return std::unique_ptr<host::WebView>(std::make_unique<WebViewDouble>(record));
  }

  WebViewRecord& webview(const std::string& label) { return *webviews.at(label); }
  const std::vector<std::string>& scripts(const std::string& label) { return webview(label).scripts; }

  // Plays the page: a request to <scheme>.localhost. The answer lands in the
  // returned record whenever the shell gives it.
  std::shared_ptr<CapturedAnswer> request(const std::string& label, HttpRequest request,
                                          const std::string& scheme = "ipc") {
    auto answer = std::make_shared<CapturedAnswer>();
    webview(label).handlers.on_scheme_request(scheme, std::move(request), [answer](HttpResponse response) {
      answer->response = std::move(response);
      ++answer->answers;
    });
    return answer;
  }

  // Plays the page: window.ipc.postMessage(text) from a document at `url`.
  void post_message(const std::string& label, const std::string& text, const std::string& url) {
    webview(label).handlers.on_message(text, url);
  }

  bool runtime_installed = true;
  int missing_runtime_dialogs = 0;
  std::optional<std::string> fail_creation;
  std::map<std::string, std::shared_ptr<WebViewRecord>> webviews;
};

}  // namespace orvel::testing
