/*
 * Tests the web view command set against a WindowShell whose configured windows are created before
 * each test, with the main web view given fixed bounds. run dispatches a command as the page of
 * web view main in window main, so an absent, null or empty label falls back to that caller. The
 * tests cover size and position lookups, the list of web views with their window, how closing the
 * window empties both, and which commands the set lacks.
 */
#include "commands/webview_commands.hpp"

#include <gtest/gtest.h>

#include "support/window_shell.hpp"

namespace orvel::commands {
namespace {

class WebviewCommands : public ::testing::Test, protected testing::WindowShell {
 protected:
  WebviewCommands() {
    EXPECT_TRUE(app::create_configured_windows(shell).ok());
    // Size and position below are read from these bounds: 2560 by 1600 at the origin.
    engine.webview("main").bounds = {0, 0, 2560, 1600};
  }

  Outcome run(const std::string& command, Json args = Json::object()) {
    Call call(shell, Caller{"main", "main"}, command, std::move(args), {});
    return set->run(call);
  }

  std::unique_ptr<CommandSet> set = make_webview_command_set();
};

TEST_F(WebviewCommands, BoundsOfTheCallerOrTheNamedWebView) {
  for (Json args : {Json::object(), Json{{"label", nullptr}}, Json{{"label", ""}}, Json{{"label", "main"}}}) {
    auto size = run("webview_size", args);
    ASSERT_TRUE(size.ok()) << args;
    EXPECT_EQ(size.json().dump(), R"({"width":2560,"height":1600})");
    auto position = run("webview_position", args);
    ASSERT_TRUE(position.ok());
    EXPECT_EQ(position.json().dump(), R"({"x":0,"y":0})");
  }
  for (const char* command : {"webview_size", "webview_position"}) {
    auto missing = run(command, {{"label", "nope"}});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.json(), "webview not found");
  }
  // A label of the wrong JSON type fails deserialization, and the message names the key, the
  // command and the expected type.
  auto wrong = run("webview_size", {{"label", true}});
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.json(),
            "invalid args `label` for command `webview_size`: invalid type: boolean `true`, expected a string");
}

TEST_F(WebviewCommands, AllWebViewsWithTheirWindowInSnakeCase) {
  auto all = run("get_all_webviews");
  ASSERT_TRUE(all.ok());
  EXPECT_EQ(all.json().dump(), R"([{"window_label":"main","label":"main"}])");

  // After the window is gone, neither its web view nor its bounds remain.
  windows.window("main")->close_request();
  // Pumping the main thread lets the requested close finish before the list is read again.
  main_thread.pump();
  EXPECT_EQ(run("get_all_webviews").json().dump(), "[]");
  EXPECT_EQ(run("webview_size").json(), "webview not found");
}

TEST_F(WebviewCommands, OnlyTheThreeCommandsOfThisPlatform) {
  auto devtools = run("internal_toggle_devtools");
  ASSERT_FALSE(devtools.ok());
  // A command name not registered in this set is refused with a not-found message.
  EXPECT_EQ(devtools.json(), "Command internal_toggle_devtools not found");
  for (const char* command : {"get_all_webviews", "webview_position", "webview_size"})
    EXPECT_EQ(set->mode(command), Mode::Async) << command;
}

}  // namespace
}  // namespace orvel::commands
