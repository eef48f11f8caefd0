/*
 * Tests the window command set against a fake window system and a manually pumped main thread,
 * with one window main created per test at 1280 by 800 and a non-ASCII title. Each command runs as
 * the page of web view main, inline on the test thread, or in the last test from worker threads
 * that wait on the main thread. The tests cover label resolution and argument errors, geometry in
 * physical pixels, monitor records and their key order, point-to-monitor lookup with clamping,
 * maximize toggles under window flags, window actions including close, and commands absent on this
 * platform.
 */
#include "commands/window_commands.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <limits>

#include "app/shell.hpp"
#include "bridge/worker_pool.hpp"
#include "support/fake_window_system.hpp"
#include "support/manual_main_thread.hpp"

namespace orvel::commands {
namespace {

using testing::FakeWindow;

class WindowCommands : public ::testing::Test {
 protected:
  WindowCommands() {
    // Commands reach the main thread and the windows through these shell pointers, so both are set
    // before any command runs.
    shell.main_thread = &main_thread;
    shell.windows = &windows;
    // The record's label is left at its default, yet the window is reached afterwards under main.
    app::WindowRecord record;
    record.title = "Orvel 🍇";
    record.width = 1280;
    record.height = 800;
    record.decorations = false;
    (void)windows.create_window(record, {});
  }

  FakeWindow& main() { return *windows.window("main"); }

  // Runs a command as the page of web view "main" would; on the test thread,
  // which is the main thread, so the set's main-thread calls run inline.
  Outcome run(const std::string& command, Json args = Json::object()) {
    Call call(shell, Caller{"main", "main"}, command, std::move(args), {});
    return set->run(call);
  }
  // Expects success and returns the answer as dumped JSON, so strings come back quoted and doubles
  // keep their decimal point, e.g. 2.0.
  std::string ok_text(const std::string& command, Json args = Json::object()) {
    auto outcome = run(command, std::move(args));
    EXPECT_TRUE(outcome.ok()) << command << ": " << outcome.json();
    return outcome.json().dump();
  }
  // Expects failure and returns the error string itself, unquoted, for direct comparison with
  // messages.
  std::string error_text(const std::string& command, Json args = Json::object()) {
    auto outcome = run(command, std::move(args));
    EXPECT_FALSE(outcome.ok()) << command;
    return outcome.json().get<std::string>();
  }

  testing::ManualMainThread main_thread;
  testing::FakeWindowSystem windows;
  Shell shell;
  // Built once per test; every run in that test dispatches through this same set.
  std::unique_ptr<CommandSet> set = make_window_command_set();
};

TEST_F(WindowCommands, LabelNamesTheCallersWindowWhenAbsentNullOrEmpty) {
  for (Json args : {Json::object(), Json{{"label", nullptr}}, Json{{"label", ""}}, Json{{"label", "main"}}})
    EXPECT_EQ(ok_text("title", args), "\"Orvel 🍇\"") << args;

  EXPECT_EQ(error_text("title", {{"label", "other"}}), "window not found");
  // Labels match case-sensitively: Main does not name main.
  EXPECT_EQ(error_text("minimize", {{"label", "Main"}}), "window not found");
  EXPECT_FALSE(main().is_minimized());  // a foreign label touches nothing
  EXPECT_EQ(error_text("title", {{"label", 5}}),
            "invalid args `label` for command `title`: invalid type: integer `5`, expected a string");

  app::WindowRecord other;
  other.label = "other";
  other.title = "Second";
  ASSERT_TRUE(windows.create_window(other, {}).ok());
  EXPECT_EQ(ok_text("title", {{"label", "other"}}), "\"Second\"");
  EXPECT_EQ(ok_text("get_all_windows"), R"(["main","other"])");
}

TEST_F(WindowCommands, GeometryIsInPhysicalPixels) {
  // At scale 2, a physical size of 2560 by 1600 is reported unchanged rather than as 1280 by 800,
  // showing the size commands answer in physical pixels.
  main().scale = 2.0;
  main().inner = {2560, 1600};
  main().position = {-8, 40};
  EXPECT_EQ(ok_text("scale_factor"), "2.0");
  EXPECT_EQ(ok_text("inner_size"), R"({"width":2560,"height":1600})");
  EXPECT_EQ(ok_text("outer_size"), R"({"width":2560,"height":1600})");
  EXPECT_EQ(ok_text("inner_position"), R"({"x":-8,"y":40})");
  EXPECT_EQ(ok_text("outer_position"), R"({"x":-8,"y":40})");
  // The cursor position is reported as doubles, unlike the integer window positions.
  EXPECT_EQ(ok_text("cursor_position"), R"({"x":12.5,"y":40.0})");
  EXPECT_EQ(ok_text("theme"), "\"dark\"");
  main().theme_value = host::Theme::Light;
  EXPECT_EQ(ok_text("theme"), "\"light\"");
  EXPECT_EQ(ok_text("get_all_windows"), R"(["main"])");
}

TEST_F(WindowCommands, MonitorRecordsKeepTheirKeyOrder) {
  host::Monitor second;
  second.size = {2560, 1440};
  second.position = {1920, -200};
  second.work_area = {{1920, -200}, {2560, 1400}};
  second.scale_factor = 1.5;
  windows.monitors.push_back(second);

  // Each record's keys must appear as name, size, position, workArea, scaleFactor; comparing
  // dumped text checks the order as well as the values.
  const std::string primary =
      R"({"name":"\\\\.\\DISPLAY1","size":{"width":1920,"height":1080},"position":{"x":0,"y":0},)"
      R"("workArea":{"position":{"x":0,"y":0},"size":{"width":1920,"height":1040}},"scaleFactor":1.0})";
  // The added monitor has no name set, which serializes as null.
  const std::string unnamed =
      R"({"name":null,"size":{"width":2560,"height":1440},"position":{"x":1920,"y":-200},)"
      R"("workArea":{"position":{"x":1920,"y":-200},"size":{"width":2560,"height":1400}},"scaleFactor":1.5})";
  EXPECT_EQ(ok_text("primary_monitor"), primary);
  EXPECT_EQ(ok_text("current_monitor"), primary);
  EXPECT_EQ(ok_text("available_monitors"), "[" + primary + "," + unnamed + "]");
  // x 2000 is past the primary's right edge at 1920 and inside the second monitor's span of 1920
  // to 4480, so the second monitor is returned.
  EXPECT_EQ(ok_text("monitor_from_point", {{"x", 2000}, {"y", 0}}), unnamed);

  windows.monitors.clear();
  // With no monitors, single-monitor queries answer null and the list answers an empty array.
  EXPECT_EQ(ok_text("primary_monitor"), "null");
  EXPECT_EQ(ok_text("available_monitors"), "[]");
}

TEST_F(WindowCommands, MonitorFromPointConvertsCoordinatesWithoutNearestFallback) {
  struct Case {
    Json x, y;
    std::int32_t seen_x, seen_y;
    bool found;
  };
  constexpr auto max = std::numeric_limits<std::int32_t>::max();
  constexpr auto min = std::numeric_limits<std::int32_t>::min();
  // Each case gives the JSON x and y, the integer point the window system must receive and whether
  // a monitor is found; fractions truncate toward zero and out-of-range values clamp to the int32
  // limits, e.g. 1e12 becomes 2147483647 and -1e12 becomes -2147483648.
  const Case cases[] = {
      {-10000, -10000, -10000, -10000, false},
      {-10000.75, -10000.25, -10000, -10000, false},
      {-0.9, 0.9, 0, 0, true},  // truncated toward zero, not floored
      {1919.99, 1079.5, 1919, 1079, true},
      {1920, 0, 1920, 0, false},  // one past the right edge
      {1e12, -1e12, max, min, false},
      {std::numeric_limits<std::uint64_t>::max(), 0, max, 0, false},
  };
  for (const auto& c : cases) {
    auto text = ok_text("monitor_from_point", {{"x", c.x}, {"y", c.y}});
    // last_point records what the fake window system was asked, so the conversion is checked even
    // when no monitor matches.
    ASSERT_TRUE(windows.last_point);
    EXPECT_EQ(windows.last_point->x, c.seen_x) << c.x;
    EXPECT_EQ(windows.last_point->y, c.seen_y) << c.y;
    // The primary covers x 0 to 1919 and y 0 to 1079, so only points inside it are found; no
    // nearest monitor stands in for a miss.
    EXPECT_EQ(text != "null", c.found) << c.x << "," << c.y;
  }
  // NaN converts to 0 rather than to either limit.
  EXPECT_EQ(screen_coordinate(std::numeric_limits<double>::quiet_NaN()), 0);

  // A missing x and a string x are both refused as argument errors naming the key and the command.
  EXPECT_EQ(error_text("monitor_from_point", {{"y", 1}}),
            "invalid args `x` for command `monitor_from_point`: command monitor_from_point missing required key x");
  EXPECT_EQ(error_text("monitor_from_point", {{"x", "1"}, {"y", 1}}),
            "invalid args `x` for command `monitor_from_point`: invalid type: string \"1\", expected f64");
}

TEST_F(WindowCommands, ToggleMaximizeIgnoresFlagsButTheDragRegionToggleRespectsThem) {
  // With resizable false, the drag-region toggle changes nothing while toggle_maximize still flips
  // the state each time.
  main().resizable = false;
  EXPECT_EQ(ok_text("internal_toggle_maximize"), "null");
  EXPECT_FALSE(main().maximized);
  EXPECT_EQ(ok_text("toggle_maximize"), "null");
  EXPECT_TRUE(main().maximized);
  EXPECT_EQ(ok_text("internal_toggle_maximize"), "null");
  EXPECT_TRUE(main().maximized);  // still not resizable: left alone
  EXPECT_EQ(ok_text("toggle_maximize"), "null");
  EXPECT_FALSE(main().maximized);

  main().resizable = true;
  // Resizable but not maximizable: the drag-region toggle will not maximize, though it will still
  // unmaximize.
  main().maximizable = false;
  EXPECT_EQ(ok_text("internal_toggle_maximize"), "null");
  EXPECT_FALSE(main().maximized);
  main().maximized = true;
  EXPECT_EQ(ok_text("internal_toggle_maximize"), "null");
  EXPECT_FALSE(main().maximized);  // unmaximizing is always allowed
  main().maximizable = true;
  EXPECT_EQ(ok_text("internal_toggle_maximize"), "null");
  EXPECT_TRUE(main().maximized);
  EXPECT_EQ(ok_text("is_maximized"), "true");
}

TEST_F(WindowCommands, ActionsReachTheWindow) {
  EXPECT_EQ(ok_text("minimize"), "null");
  EXPECT_EQ(ok_text("is_minimized"), "true");

  // start_dragging increments the fake window's drag count, and the window's error text, once set,
  // comes back unchanged as the command's error.
  EXPECT_EQ(ok_text("start_dragging"), "null");
  EXPECT_EQ(main().drags_started, 1);
  main().drag_error = "no button is pressed";
  EXPECT_EQ(error_text("start_dragging"), "no button is pressed");

  // close goes through the close-request protocol; with no decision wired,
  // the window goes.
  EXPECT_EQ(ok_text("close"), "null");
  // After close the window is gone from the window system, from the list of windows and from label
  // lookups.
  EXPECT_EQ(windows.window("main"), nullptr);
  EXPECT_EQ(ok_text("get_all_windows"), "[]");
  EXPECT_EQ(error_text("title"), "window not found");
}

TEST_F(WindowCommands, CommandsGrantedButAbsentOnThisPlatformAreNotFound) {
  EXPECT_EQ(error_text("activity_name"), "Command activity_name not found");
  EXPECT_EQ(error_text("scene_identifier"), "Command scene_identifier not found");
  EXPECT_EQ(set->mode("title"), Mode::Async);
  EXPECT_EQ(set->mode("get_all_windows"), Mode::Async);
  // The set also carries a script for the page, here the drag-region handler that listens for
  // mousedown.
  ASSERT_TRUE(set->page_script());  // the drag-region script
  EXPECT_NE(set->page_script()->find("mousedown"), std::string::npos);
}

// Commands run on the command threads and wait for the main thread; a flood
// of them all gets answered, each from the window's state at that moment.
TEST_F(WindowCommands, AFloodFromWorkerThreadsIsAnsweredThroughTheMainThread) {
  // Each worker's command needs the main thread to answer, so pump_until drives the main thread
  // until all 200 have finished; one call in ten asks for an unknown label and must get the
  // not-found error, and the rest must see the width of 1280.
  constexpr int kCalls = 200;
  std::atomic<int> answered{0}, wrong{0};
  for (int i = 0; i < kCalls; ++i) {
    shell.workers->submit([&, i] {
      const bool foreign = i % 10 == 0;
      Call call(shell, Caller{"main", "main"}, foreign ? "title" : "inner_size",
                foreign ? Json{{"label", "nope"}} : Json::object(), {});
      auto outcome = set->run(call);
      const bool right = foreign ? (!outcome.ok() && outcome.json() == "window not found")
                                 : (outcome.ok() && outcome.json()["width"] == 1280);
      if (!right) ++wrong;
      ++answered;
    });
  }
  EXPECT_TRUE(main_thread.pump_until([&] { return answered == kCalls; }));
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace orvel::commands
