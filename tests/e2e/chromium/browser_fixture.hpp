#pragma once
// A shell built as the program builds it (real IPC core, real command sets,
// the application's capability), hosted by headless Chromium. One browser
// serves the whole program; each test gets a fresh shell and web view.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/shell.hpp"
#include "common/json.hpp"
#include "host/chromium/chromium_engine.hpp"
#include "page_server.hpp"
#include "support/manual_main_thread.hpp"

namespace orvel::testing {

// Invocations that the stand-in window set received.
struct WindowCalls {
  std::mutex lock;
  std::vector<std::string> commands;
  std::vector<std::string> taken() {
    std::lock_guard guard(lock);
    return commands;
  }
};

class BrowserTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  static std::string dev_url(const std::string& page) { return "http://localhost:3000/" + page; }
  static std::string foreign_url(const std::string& page);

  // Opens a web view (by default "main" in window "main") at `url` and waits for the load.
  void open(const std::string& url, const std::string& window_label = "main",
            const std::string& webview_label = "main");
  void navigate(const std::string& url);
  void reload();

  // Evaluates in the page, awaiting a promise; the value as JSON.
  Expected<Json> evaluate(const std::string& expression, std::chrono::milliseconds limit = std::chrono::seconds(20));
  // Evaluates and fails the test on an exception.
  Json eval(const std::string& expression);
  // Polls until the expression is truthy.
  bool wait_for(const std::string& expression, std::chrono::milliseconds limit = std::chrono::seconds(20));
  // Lets the main thread run for a while (for things that should not happen).
  void settle(std::chrono::milliseconds time = std::chrono::milliseconds(300));
  // Console lines of the page, "<type>: <text>".
  std::vector<std::string> console();
  bool console_has(const std::string& part);

  // A protocol command in the page's session, waited for.
  Expected<Json> command(const std::string& method, Json params);

  static ManualMainThread* main_thread;
  static host::chromium::ChromiumEngine* engine;
  static PageServer* dev_server;
  static PageServer* foreign_server;

  std::unique_ptr<Shell> shell;
  std::unique_ptr<host::WebView> view;
  host::chromium::ChromiumWebView* page = nullptr;
  std::shared_ptr<WindowCalls> window_calls = std::make_shared<WindowCalls>();
  // "<method> <url>" of the requests that reached the ipc pseudo host, in order.
  std::shared_ptr<std::vector<std::string>> ipc_methods = std::make_shared<std::vector<std::string>>();
  std::string webview_label = "main";
  // Asked before every top-level navigation of the web view, when set.
  std::function<bool(const std::string& url)> allow_navigation;

 private:
  std::mutex console_lock_;
  std::vector<std::string> console_;
};

}  // namespace orvel::testing
