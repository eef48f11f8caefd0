/*
 * Tests creation of the configured windows and their web views against the fake window system and
 * web engine that the fixture inherits from WindowShell. Each test opens the windows, then drives
 * native callbacks, page handlers and scheme requests, and checks the shell's tables, the
 * delivered events and the loop's quit code. Work deferred to the main thread runs only when
 * main_thread.pump() is called, so tests pump before checking that a close took effect.
 */
#include <gtest/gtest.h>

#include "host/webview_setup.hpp"
#include "support/window_shell.hpp"

namespace orvel::app {
namespace {

using events::EventTarget;
using testing::WindowShell;

class Windows : public ::testing::Test, protected WindowShell {
 protected:
  // An ASSERT inside a void helper leaves only this helper; the calling test carries on after a
  // failed open.
  void open() { ASSERT_TRUE(create_configured_windows(shell).ok()); }
  testing::FakeWindow* main_window() { return windows.window("main"); }
  testing::WebViewRecord& page() { return engine.webview("main"); }
};

TEST_F(Windows, ConfiguredWindowGetsItsWebViewWithTheShellsSettings) {
  // A record with create set to false must stay out of the opened windows.
  WindowRecord hidden;
  hidden.label = "later";
  hidden.create = false;
  shell.context.config.windows.push_back(hidden);
  open();

  EXPECT_EQ(windows.labels(), std::vector<std::string>{"main"});
  EXPECT_EQ(main_window()->record.title, "Orvel 🍇");
  const auto& settings = page().settings;
  EXPECT_EQ(settings.url, application_url(shell.context.config));
  EXPECT_EQ(settings.browser_arguments, host::kDefaultBrowserArguments);
  EXPECT_EQ(settings.schemes, (std::vector<std::string>{"kivra", "ipc"}));
  ASSERT_TRUE(settings.background);
  EXPECT_EQ(settings.background->r, 14);
  ASSERT_FALSE(settings.init_scripts.empty());
  // The bootstrap script comes first and the invoke script second.
  EXPECT_NE(settings.init_scripts[1].find("/* invoke */"), std::string::npos);  // after the bootstrap
  EXPECT_TRUE(shell.webviews->contains("main"));
  EXPECT_EQ(shell.webviews->window_of("main"), "main");
  ASSERT_NE(shell.window_table, nullptr);
  EXPECT_NE(shell.window_table->webview("main"), nullptr);
}

TEST_F(Windows, FailuresBeforeTheWindowExistLeaveNothingBehind) {
  struct Case {
    std::function<void(WindowShell&)> arrange;
    std::string error;
    int dialogs;
  };
  const Case cases[] = {
      {[](WindowShell& t) { t.engine.runtime_installed = false; },
       "Could not find the webview runtime, make sure it is installed", 1},
      {[](WindowShell& t) { t.shell.context.config.windows[0].proxy_url = "https://proxy:8443"; }, "Invalid proxy url",
       0},
      {[](WindowShell& t) { t.shell.context.config.windows[0].url = "data:text/html,hi"; },
       "data URLs are not supported without the `webview-data-url` feature.", 0},
  };
  // Each case uses its own WindowShell so one arrangement cannot leak into the next. Only the
  // missing runtime shows a dialog, and no window or web view survives any of these failures.
  for (const auto& c : cases) {
    WindowShell t;
    c.arrange(t);
    auto created = create_configured_windows(t.shell);
    ASSERT_FALSE(created.ok());
    EXPECT_EQ(created.error(), c.error);
    EXPECT_EQ(t.engine.missing_runtime_dialogs, c.dialogs);
    EXPECT_TRUE(t.windows.labels().empty());
    EXPECT_TRUE(t.engine.webviews.empty());
  }

  // A failure inside web view creation itself, checked on the fixture's own shell.
  engine.fail_creation = "failed to create webview: the web extension did not load";
  auto created = create_configured_windows(shell);
  ASSERT_FALSE(created.ok());
  EXPECT_EQ(created.error(), "failed to create webview: the web extension did not load");
  EXPECT_FALSE(shell.webviews->contains("main"));
}

TEST_F(Windows, SchemesRouteToTheAppAnswerAndTheIpcEndpoint) {
  open();
  auto root = engine.request("main", {"GET", "http://kivra.localhost/", {}, {}}, "kivra");
  ASSERT_TRUE(root->answered());
  // The shell has no index.html asset, so the app scheme answers 500 with that message and still
  // sends the CORS header for the web view's origin.
  EXPECT_EQ(root->response->status, 500);
  EXPECT_EQ(root->body_text(), "asset not found: index.html");
  ASSERT_NE(root->header("Access-Control-Allow-Origin"), nullptr);
  EXPECT_EQ(*root->header("Access-Control-Allow-Origin"),
            host::webview_origin(application_url(shell.context.config), false));

  auto ipc = engine.request("main", {"GET", "http://ipc.localhost/x", {}, {}}, "ipc");
  ASSERT_TRUE(ipc->answered());
  EXPECT_EQ(ipc->response->status, 405);  // the IPC endpoint's own answer

  // The navigation handler accepts both an outside address and a data URL.
  EXPECT_TRUE(page().handlers.on_navigation("https://elsewhere.example/"));
  EXPECT_TRUE(page().handlers.on_navigation("data:text/html,x"));
}

TEST_F(Windows, AListenerAimedAtTheWindowKeepsItOpenUntilItIsRemoved) {
  open();
  auto id = listen("kivra://close-requested", EventTarget::window("main"));
  // The close request becomes one event delivery instead of a close, and no quit code is set.
  main_window()->close_request();
  EXPECT_NE(main_window(), nullptr);
  EXPECT_EQ(deliveries("kivra://close-requested"), 1);
  EXPECT_FALSE(windows.quit_code);

  shell.events->unlisten("kivra://close-requested", id);
  listen("kivra://close-requested", EventTarget::any());  // does not count
  auto destroyed_seen_by = listen("kivra://destroyed", EventTarget::window("main"));
  (void)destroyed_seen_by;
  // With the window-aimed close listener removed, the close goes ahead once the main thread is
  // pumped.
  main_window()->close_request();
  main_thread.pump();
  EXPECT_EQ(main_window(), nullptr);
  EXPECT_FALSE(page().alive);  // the web view went with its window
  EXPECT_FALSE(shell.webviews->contains("main"));
  EXPECT_EQ(shell.window_table->webview("main"), nullptr);
  EXPECT_EQ(windows.quit_code, 0);  // the last window: the loop ends with 0
}

TEST_F(Windows, NativeAndPageActivityBecomeEvents) {
  open();
  listen("kivra://resize", EventTarget::webview_window("main"));
  listen("kivra://focus", EventTarget::window("main"));
  listen("kivra://drag-drop", EventTarget::any_label("main"));

  main_window()->callbacks.on_resized({2560, 1600});
  page().handlers.on_focus(true);
  // Both focus signals fire, yet only one focus event is delivered.
  main_window()->callbacks.on_focus_changed(true);  // the web view's focus speaks for the window
  page().handlers.on_drag({host::DragEvent::Kind::Enter, {"/tmp/a.txt"}, 1, 2});
  // Only one of the two drag events reaches the drag-drop listener.
  page().handlers.on_drag({host::DragEvent::Kind::Drop, {"/tmp/a.txt"}, 3, 4});

  EXPECT_EQ(deliveries("kivra://resize"), 1);
  EXPECT_EQ(deliveries("kivra://focus"), 1);
  EXPECT_EQ(deliveries("kivra://drag-drop"), 1);
  bool payload_seen = false;
  // The resize reaches the page as a script carrying the new size as JSON.
  for (const auto& s : page().scripts)
    payload_seen |= s.find(R"(payload: {"width":2560,"height":1600})") != std::string::npos;
  EXPECT_TRUE(payload_seen);
}

TEST_F(Windows, ThePagesWindowCloseTakesTheWebViewAndLeavesTheWindow) {
  open();
  page().handlers.on_close_requested();
  EXPECT_TRUE(page().alive);  // not from inside the engine's own callback
  // The close happens only when the main thread's queued work runs.
  main_thread.pump();
  EXPECT_FALSE(page().alive);
  EXPECT_FALSE(shell.webviews->contains("main"));
  EXPECT_NE(main_window(), nullptr);
  // The window stays open and no quit code is set; only the web view is gone.
  EXPECT_FALSE(windows.quit_code);
}

}  // namespace
}  // namespace orvel::app
