// The development build of the program on a virtual desktop: its window as
// the window manager sees it, and the page's view of it through the bridge.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "desktop_session.hpp"

namespace orvel::testing {
namespace {

// With this screen, a centred 1280 by 800 window sits at x = (3840 - 1280) / 2 = 1280 and y =
// (2160 - 800) / 2 = 680.
constexpr int kScreenWidth = 3840, kScreenHeight = 2160;

// Fields start at -1 and 0, so a window that xdotool reports nothing for fails the size and
// position checks instead of matching by chance.
struct Geometry {
  int x = -1, y = -1, width = 0, height = 0;
};

class Desktop : public ::testing::Test {
 protected:
  // The display and server are static and shared by every test in the suite. A failed start is not
  // reported here; SetUp checks ok() and stops each test with a message.
  static void SetUpTestSuite() {
    display_ = new VirtualDisplay(kScreenWidth, kScreenHeight);
    server_ = new TestServer(ORVEL_DESKTOP_PAGES_DIR, 3000);
  }
  static void TearDownTestSuite() {
    delete server_;
    delete display_;
  }

  void SetUp() override {
    ASSERT_TRUE(display_->ok()) << "Xvfb did not start";
    ASSERT_TRUE(server_->ok()) << "port 3000 is taken";
    display_->ensure_window_manager();
    // reset comes first, so a page left over from an earlier test gets no jobs. serve_root then
    // restores the probe page with no delay, undoing the delay or demo folder that an earlier test
    // set.
    server_->reset();
    server_->serve_root(ORVEL_DESKTOP_PAGES_DIR, "probe.html");
    // The folder is named after the test runner's process id, so every test reuses the same path.
    // TearDown removes it, so each program start sees an empty XDG_DATA_HOME.
    data_home_ = std::filesystem::temp_directory_path() / ("orvel-desktop-" + std::to_string(::getpid()));
    std::filesystem::create_directories(data_home_);
  }
  void TearDown() override {
    // The Child is destroyed before its data folder is removed.
    orvel_.reset();
    std::filesystem::remove_all(data_home_);
  }

  // Starts the program and waits for its window; the window id, or "".
  std::string launch(std::map<std::string, std::string> env = {}) {
    // These two entries always replace any value the caller passed, so the program always runs on
    // the shared display with the per-test data folder.
    env["DISPLAY"] = display_->name();
    env["XDG_DATA_HOME"] = data_home_.string();
    stderr_path_ = (data_home_ / "stderr.txt").string();
    orvel_ = std::make_unique<Child>(std::vector<std::string>{ORVEL_BINARY}, env, stderr_path_);
    // This polls up to 150 times at 100 ms, about 15 seconds. It returns "" early once the process
    // has exited, so a failed start ends the wait at once.
    for (int i = 0; i < 150; ++i) {
      auto id = display_->run("xdotool search --onlyvisible --pid " + std::to_string(orvel_->pid()));
      // xdotool prints one id per line; only the first is used.
      if (!id.empty()) return id.substr(0, id.find('\n'));
      if (!orvel_->running()) return "";
      std::this_thread::sleep_for(100ms);
    }
    return "";
  }

  Geometry geometry(const std::string& window) {
    Geometry g;
    std::istringstream lines(display_->run("xdotool getwindowgeometry --shell " + window));
    for (std::string line; std::getline(lines, line);) {
      auto eq = line.find('=');
      if (eq == std::string::npos) continue;
      auto key = line.substr(0, eq);
      // A value that is not a number makes stoi throw, which fails the test.
      int value = std::stoi(line.substr(eq + 1));
      if (key == "X") g.x = value;
      if (key == "Y") g.y = value;
      if (key == "WIDTH") g.width = value;
      if (key == "HEIGHT") g.height = value;
    }
    return g;
  }

  // The page's answer to one invoke, as JSON text; errors as "error: <text>".
  std::string invoke(const std::string& command, const std::string& args = "{}") {
    // The command and args are pasted into the script text as they are. So the command must not
    // contain a single quote, and args must be a JavaScript object literal.
    auto outcome = server_->eval("return await invoke('" + command + "', " + args + ");");
    // When the page's function throws, ok is false and the value is dumped, so a string error
    // reads as `error: "window not found"`.
    if (!outcome["ok"].get<bool>()) return "error: " + outcome["value"].dump();
    return outcome["value"].dump();
  }

  // Polls a query until it answers `expected` (window-manager actions land later).
  bool eventually(const std::string& command, const std::string& expected) {
    // This compares exact JSON text for up to 50 tries at 100 ms, about 5 seconds.
    for (int i = 0; i < 50; ++i) {
      if (invoke(command) == expected) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

  std::string stderr_text() {
    std::ifstream in(stderr_path_);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  void press_alt_f4(const std::string& window) {
    display_->run("xdotool windowactivate --sync " + window + " key --clearmodifiers alt+F4");
  }

  std::string pixel(int x, int y) {
    // "#RRGGBB" of one screen pixel.
    auto text = display_->run("import -window root -crop 1x1+" + std::to_string(x) + "+" + std::to_string(y) +
                              " -depth 8 txt:-");
    // The pixel's line holds the colour after two spaces. Skipping them and taking seven
    // characters gives "#RRGGBB"; without a match, the whole output is returned so a failure shows
    // it.
    auto hash = text.find("  #");  // the first line is a comment that starts with '#' too
    return hash == std::string::npos ? text : text.substr(hash + 2, 7);
  }

  static VirtualDisplay* display_;
  static TestServer* server_;
  std::filesystem::path data_home_;
  std::string stderr_path_;
  std::unique_ptr<Child> orvel_;
};

VirtualDisplay* Desktop::display_ = nullptr;
TestServer* Desktop::server_ = nullptr;

// The 4000 ms root delay keeps the page from painting during the first second. So the centre pixel
// and a pixel 5 px inside the corner should both show the window's own background.
TEST_F(Desktop, MainWindowOpensCentredFramelessAndDarkBeforeThePagePaints) {
  // The page takes its time: what shows meanwhile is the window's own background.
  server_->serve_root(ORVEL_DESKTOP_PAGES_DIR, "probe.html", 4000ms);
  auto window = launch();
  ASSERT_FALSE(window.empty()) << stderr_text();
  std::this_thread::sleep_for(1000ms);

  auto g = geometry(window);
  EXPECT_EQ(g.width, 1280);
  EXPECT_EQ(g.height, 800);
  EXPECT_EQ(g.x, (kScreenWidth - 1280) / 2);
  EXPECT_EQ(g.y, (kScreenHeight - 800) / 2);
  EXPECT_EQ(display_->run("xdotool getwindowname " + window), "Orvel 🍇");
  EXPECT_EQ(pixel(g.x + g.width / 2, g.y + g.height / 2), "#0E0B14");
  EXPECT_EQ(pixel(g.x + 5, g.y + 5), "#0E0B14");

  // It cannot be made smaller than its minimum.
  EXPECT_NE(display_->run("xprop -id " + window + " WM_NORMAL_HINTS").find("minimum size: 940 by 600"),
            std::string::npos);
  // 500 by 300 is below the 940 by 600 minimum, so after the resize settles both sides must still
  // be at least that minimum.
  display_->run("xdotool windowsize " + window + " 500 300");
  std::this_thread::sleep_for(500ms);
  g = geometry(window);
  EXPECT_GE(g.width, 940);
  EXPECT_GE(g.height, 600);

  ASSERT_TRUE(server_->wait_loaded(20s));
  press_alt_f4(window);
  EXPECT_EQ(orvel_->wait(15s), 0) << stderr_text();
}

TEST_F(Desktop, PageQueriesTheWindowOverTheProtocolPath) {
  auto window = launch();
  ASSERT_FALSE(window.empty()) << stderr_text();
  ASSERT_TRUE(server_->wait_loaded(30s)) << stderr_text();

  EXPECT_EQ(invoke("plugin:app|name"), "\"Orvel\"");
  // window.ipcFetches is kept by the probe page. A first entry of kind "ok" shows that the invoke
  // went out as a fetch through the ipc pseudo host.
  auto fetches = server_->eval("return window.ipcFetches;");
  ASSERT_TRUE(fetches["ok"].get<bool>());
  ASSERT_FALSE(fetches["value"].empty()) << "the invoke did not use the ipc pseudo host";
  EXPECT_EQ(fetches["value"][0].value("kind", ""), "ok") << fetches.dump();

  EXPECT_EQ(invoke("plugin:window|get_all_windows"), R"(["main"])");
  EXPECT_EQ(invoke("plugin:webview|get_all_webviews"), R"([{"label":"main","window_label":"main"}])");
  // A missing label and an empty label both resolve to "main", while an unknown label gives an
  // error.
  for (auto args : {"{}", R"({"label":""})", R"({"label":"main"})"})
    EXPECT_EQ(invoke("plugin:window|title", args), "\"Orvel 🍇\"") << args;
  EXPECT_EQ(invoke("plugin:window|title", R"({"label":"other"})"), "error: \"window not found\"");
  EXPECT_EQ(invoke("plugin:window|inner_size"), R"({"height":800,"width":1280})");
  EXPECT_EQ(invoke("plugin:window|scale_factor"), "1");  // the page's JSON writes 1.0 as 1
  EXPECT_EQ(invoke("plugin:window|monitor_from_point", R"({"x":-10000,"y":-10000})"), "null");

  // Title bar actions change what the queries report.
  EXPECT_EQ(invoke("plugin:window|toggle_maximize"), "null");
  // eventually is used because the window manager applies maximize and minimize only after the
  // command has already answered.
  EXPECT_TRUE(eventually("plugin:window|is_maximized", "true"));
  EXPECT_EQ(invoke("plugin:window|toggle_maximize"), "null");
  EXPECT_TRUE(eventually("plugin:window|is_maximized", "false"));
  EXPECT_EQ(invoke("plugin:window|minimize"), "null");
  EXPECT_TRUE(eventually("plugin:window|is_minimized", "true"));
  // The window is restored from outside by xdotool activating it, not by the page.
  display_->run("xdotool windowactivate --sync " + window);
  EXPECT_TRUE(eventually("plugin:window|is_minimized", "false"));

  // A user resize reaches the page in physical pixels.
  auto listened = server_->eval("return await listen('kivra://resize', {kind: 'Window', label: 'main'});");
  ASSERT_TRUE(listened["ok"].get<bool>()) << listened.dump();
  // The listener is in place before the resize. With scale 1, the payload should be exactly the
  // requested 1000 by 700, polled for up to about 5 seconds.
  display_->run("xdotool windowsize --sync " + window + " 1000 700");
  bool seen = false;
  for (int i = 0; i < 50 && !seen; ++i) {
    auto events = server_->eval("return window.events.filter((e) => e.event === 'kivra://resize').map((e) => e.payload);");
    for (const auto& payload : events["value"]) seen |= payload == Json{{"width", 1000}, {"height", 700}};
    if (!seen) std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(seen);

  // New windows are swallowed: nothing opens and nothing is loaded.
  server_->eval("window.open('/popup-from-open'); document.getElementById('blank-link').click(); return null;");
  std::this_thread::sleep_for(1500ms);
  // A prefix check on "/popup" covers the path passed to window.open. A single line from xdotool
  // means only one visible window.
  EXPECT_FALSE(server_->was_requested("/popup"));
  auto windows = display_->run("xdotool search --onlyvisible --pid " + std::to_string(orvel_->pid()));
  EXPECT_EQ(windows.find('\n'), std::string::npos) << windows;

  // Closing with no listener ends the program with 0.
  press_alt_f4(window);
  EXPECT_EQ(orvel_->wait(15s), 0) << stderr_text();
}

TEST_F(Desktop, ACloseRequestedListenerKeepsTheWindowUntilItIsRemoved) {
  auto window = launch();
  ASSERT_FALSE(window.empty()) << stderr_text();
  ASSERT_TRUE(server_->wait_loaded(30s)) << stderr_text();
  auto id = server_->eval("return await listen('kivra://close-requested', {kind: 'Window', label: 'main'});");
  ASSERT_TRUE(id["ok"].get<bool>()) << id.dump();

  // With a close-requested listener present, Alt+F4 produces one event with a null payload and the
  // process stays alive.
  press_alt_f4(window);
  std::this_thread::sleep_for(1500ms);
  EXPECT_TRUE(orvel_->running());
  auto events = server_->eval("return window.events.filter((e) => e.event === 'kivra://close-requested');");
  ASSERT_EQ(events["value"].size(), 1u) << events.dump();
  EXPECT_TRUE(events["value"][0]["payload"].is_null());

  // The page's close command is held the same way.
  EXPECT_EQ(invoke("plugin:window|close"), "null");
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(orvel_->running());

  // The id from listen is passed to unlisten, and then close is sent again; with no listener left,
  // the program exits with 0.
  auto unlisten = server_->eval("await invoke('plugin:event|unlisten', {event: 'kivra://close-requested', eventId: " +
                                id["value"].dump() + "}); await invoke('plugin:window|close'); return null;",
                                5s);
  EXPECT_EQ(orvel_->wait(15s), 0) << stderr_text();
}

// GDK_SCALE=2 doubles 1280 by 800 to 2560 by 1600, centred at (3840 - 2560) / 2 = 640 and (2160 -
// 1600) / 2 = 280.
TEST_F(Desktop, ScaleTwoDoublesThePhysicalSize) {
  auto window = launch({{"GDK_SCALE", "2"}});
  ASSERT_FALSE(window.empty()) << stderr_text();
  ASSERT_TRUE(server_->wait_loaded(30s)) << stderr_text();
  auto g = geometry(window);
  EXPECT_EQ(g.width, 2560);
  EXPECT_EQ(g.height, 1600);
  EXPECT_EQ(g.x, (kScreenWidth - 2560) / 2);
  EXPECT_EQ(g.y, (kScreenHeight - 1600) / 2);
  EXPECT_EQ(invoke("plugin:window|inner_size"), R"({"height":1600,"width":2560})");
  EXPECT_EQ(invoke("plugin:window|scale_factor"), "2");
  press_alt_f4(window);
  EXPECT_EQ(orvel_->wait(15s), 0) << stderr_text();
}

TEST_F(Desktop, WebViewFailsClosedWithoutItsExtension) {
  // no-extension is never created under the data folder. The expected exit code is 101, and "/"
  // must never be requested.
  auto window = launch({{"ORVEL_DEV_WEB_EXTENSIONS_DIR", (data_home_ / "no-extension").string()}});
  EXPECT_EQ(orvel_->wait(30s), 101);
  EXPECT_NE(stderr_text().find("Failed to setup app: "), std::string::npos) << stderr_text();
  EXPECT_FALSE(server_->was_requested("/"));
}

TEST_F(Desktop, MissingRuntimeShowsTheDialogThenFailsStartup) {
  launch({{"ORVEL_DEV_WEBVIEW_RUNTIME_MISSING", "1"}});
  std::string dialog;
  for (int i = 0; i < 100 && dialog.empty(); ++i) {
    // The pattern is anchored, so only a window named exactly "Error" matches. The search polls
    // for up to 100 tries at 100 ms.
    dialog = display_->run("xdotool search --onlyvisible --name '^Error$'");
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_FALSE(dialog.empty()) << stderr_text();
  // Escape dismisses the dialog; after that the program must exit with 101 and print the runtime
  // message.
  display_->run("xdotool windowactivate --sync " + dialog.substr(0, dialog.find('\n')) + " key Escape");
  EXPECT_EQ(orvel_->wait(30s), 101);
  EXPECT_NE(stderr_text().find("Failed to setup app: Could not find the webview runtime, make sure it is installed"),
            std::string::npos)
      << stderr_text();
}

TEST_F(Desktop, MenuBarAcceleratorsReachThePageAndPredefinedQuitEndsTheProgram) {
  auto window = launch();
  ASSERT_FALSE(window.empty()) << stderr_text();
  ASSERT_TRUE(server_->wait_loaded(30s)) << stderr_text();

  // The handler string joins '__CHANNEL__:' with the callback id that transformCallback returns.
  // Menu messages are pushed into window.menuMessages, which is cleared first, and
  // set_as_window_menu should answer null.
  auto built = server_->eval(R"(
    window.menuMessages = [];
    const handler = '__CHANNEL__:' + internals.transformCallback((m) => window.menuMessages.push(m));
    const [rid] = await invoke('plugin:menu|new', {kind: 'Menu', handler, options: {items: [
      {text: '&File', items: [
        {id: 'open', text: '&Open', accelerator: 'CmdOrCtrl+Shift+K'},
        {item: 'Quit', accelerator: 'CmdOrCtrl+Shift+Q'},
      ]},
    ]}});
    return await invoke('plugin:menu|set_as_window_menu', {rid});)");
  ASSERT_TRUE(built["ok"].get<bool>()) << built.dump();
  EXPECT_TRUE(built["value"].is_null()) << built.dump();

  // The key goes to the focused window; the item's id comes back on the page's channel.
  display_->run("xdotool windowactivate --sync " + window + " key --clearmodifiers ctrl+shift+k");
  Json messages;
  for (int i = 0; i < 50; ++i) {
    messages = server_->eval("return window.menuMessages;")["value"];
    if (!messages.empty()) break;
    std::this_thread::sleep_for(100ms);
  }
  // The accelerator for "open" yields its id with index 0. The predefined Quit item's accelerator
  // must then end the program with 0.
  EXPECT_EQ(messages, Json::parse(R"([{"message":"open","index":0}])")) << stderr_text();
  EXPECT_TRUE(orvel_->running());

  display_->run("xdotool windowactivate --sync " + window + " key --clearmodifiers ctrl+shift+q");
  EXPECT_EQ(orvel_->wait(15s), 0) << stderr_text();
}

// Not a check: the screenshot of the demo for the documentation.
TEST_F(Desktop, DemoScreenshot) {
  // Instead of the probe page, the demo folder is served. The window is captured after a fixed 5 s
  // wait.
  server_->serve_root(ORVEL_DEMO_DIR, "index.html");
  auto window = launch();
  ASSERT_FALSE(window.empty()) << stderr_text();
  std::this_thread::sleep_for(5000ms);
  display_->run("import -window " + window + " " ORVEL_DEMO_SCREENSHOT);
  EXPECT_TRUE(std::filesystem::exists(ORVEL_DEMO_SCREENSHOT));
  press_alt_f4(window);
  EXPECT_EQ(orvel_->wait(15s), 0) << stderr_text();
}

}  // namespace
}  // namespace orvel::testing
