// The native main window under a real X server with a window manager.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "app/config.hpp"
#include "gtk_test_support.hpp"
#include "host/linux/gtk_window_system.hpp"

namespace orvel::host::linux_gtk {
namespace {

using orvel::testing::Pixel;
using orvel::testing::screen_pixel;
using orvel::testing::spin_for;
using orvel::testing::spin_until;

app::WindowRecord main_window() {
  // The compiled-in main window, so the tests follow the configuration.
  return app::build_config()->windows.front();
}

// Unset or empty means scale 1.
int gdk_scale() {
  const char* s = std::getenv("GDK_SCALE");
  return s != nullptr && *s != '\0' ? std::atoi(s) : 1;
}

class WindowTest : public ::testing::Test {
 protected:
  WindowTest() : system_([this](int code) { exit_code_ = code; }) {}

  // A nonzero inner size is awaited along with focus, so size checks never see an unmapped window.
  NativeWindow* open(const app::WindowRecord& record, WindowCallbacks callbacks = {}) {
    auto created = system_.create_window(record, std::move(callbacks));
    EXPECT_TRUE(created.ok()) << (created.ok() ? "" : created.error());
    if (!created.ok()) return nullptr;
    NativeWindow* window = *created;
    spin_until([&] { return window->is_visible() && window->inner_size().width > 0 && window->is_focused(); }, 5000);
    spin_for(300);  // let the window manager settle the placement
    return window;
  }

  GtkWindowSystem system_;
  std::optional<int> exit_code_;
};

TEST_F(WindowTest, MainWindowIsCentredSizedTitledAndDarkBeforeAnyContent) {
  NativeWindow* window = open(main_window());
  ASSERT_NE(window, nullptr);
  const int scale = gdk_scale();
  EXPECT_EQ(window->scale_factor(), double(scale));
  // Logical 1280x800 times the scale; GDK_SCALE=2 expects 2560x1600.
  EXPECT_EQ(window->inner_size(), (PhysicalSize{1280u * scale, 800u * scale}));
  EXPECT_EQ(window->outer_size(), window->inner_size());  // no frame at all
  EXPECT_EQ(window->title(), "Orvel 🍇");
  EXPECT_FALSE(window->is_decorated());
  EXPECT_TRUE(window->is_resizable());

  const Monitor primary = *system_.primary_monitor();
  const auto& wa = primary.work_area;
  const PhysicalPosition at = window->outer_position();
  // The signed cast keeps the offset negative when the window is wider than the work area; with a
  // 1920x1080 work area at the origin and scale 1 this is 320.
  EXPECT_EQ(at.x, wa.position.x + (std::int32_t(wa.size.width) - 1280 * scale) / 2);
  EXPECT_EQ(at.y, wa.position.y + (std::int32_t(wa.size.height) - 800 * scale) / 2);
  EXPECT_EQ(window->current_monitor()->position, primary.position);

  // No web view yet: the window's own background is what shows.
  EXPECT_EQ(screen_pixel(at.x + 300 * scale, at.y + 300 * scale), (Pixel{0x0E, 0x0B, 0x14}));
  window->destroy();
}

TEST_F(WindowTest, CannotBeResizedBelowItsMinimum) {
  NativeWindow* window = open(main_window());
  ASSERT_NE(window, nullptr);
  // gtk_window_resize takes logical pixels; the request is below the minimum, so the window stays
  // at 940x600 times the scale.
  gtk_window_resize(GTK_WINDOW(window->native_parent().handle), 400, 300);
  spin_for(500);
  const int scale = gdk_scale();
  EXPECT_EQ(window->inner_size(), (PhysicalSize{940u * scale, 600u * scale}));
  window->destroy();
}

TEST_F(WindowTest, AFramelessWindowResizesFromItsEdges) {
  NativeWindow* window = open(main_window());
  ASSERT_NE(window, nullptr);
  const PhysicalPosition at = window->outer_position();
  const PhysicalSize before = window->inner_size();
  // Press on the right edge strip and pull it 100 pixels further right.
  const int x = at.x + int(before.width) - 2, y = at.y + int(before.height) / 2;
  std::thread pointer([x, y] {
    const std::string steps = "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                              " sleep 0.2 mousedown 1 sleep 0.2 mousemove " + std::to_string(x + 50) + " " +
                              std::to_string(y) + " sleep 0.2 mousemove " + std::to_string(x + 100) + " " +
                              std::to_string(y) + " sleep 0.3 mouseup 1";
    (void)std::system(steps.c_str());
  });
  // 90 rather than 100 leaves room for rounding in the window manager's resize.
  const bool grew = spin_until([&] { return window->inner_size().width >= before.width + 90; }, 5000);
  spin_for(300);
  pointer.join();
  EXPECT_TRUE(grew) << window->inner_size().width;
  EXPECT_EQ(window->inner_size().height, before.height);
  window->destroy();
}

TEST_F(WindowTest, MaximizeAndMinimizeChangeTheReportedStateAndRaiseResize) {
  std::vector<PhysicalSize> sizes;
  WindowCallbacks callbacks;
  callbacks.on_resized = [&](PhysicalSize s) { sizes.push_back(s); };
  NativeWindow* window = open(main_window(), std::move(callbacks));
  ASSERT_NE(window, nullptr);
  // Drops sizes reported while the window was first shown, so only the maximize counts.
  sizes.clear();

  window->maximize();
  ASSERT_TRUE(spin_until([&] { return window->is_maximized(); }));
  // Waits until a size other than the restored 1280x800 has been reported, since earlier reports
  // may repeat it.
  spin_until([&] { return !sizes.empty() && sizes.back() != PhysicalSize{1280u * gdk_scale(), 800u * gdk_scale()}; });
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.back(), window->inner_size());
  EXPECT_GT(sizes.back().width, 1280u * gdk_scale());

  window->unmaximize();
  ASSERT_TRUE(spin_until([&] { return !window->is_maximized(); }));

  window->minimize();
  EXPECT_TRUE(spin_until([&] { return window->is_minimized(); }));
  window->unminimize();
  EXPECT_TRUE(spin_until([&] { return !window->is_minimized(); }));
  window->destroy();
}

TEST_F(WindowTest, CloseRequestIsDecidedByTheListenerAndTheLastWindowEndsTheLoop) {
  int requests = 0, destroyed = 0;
  bool keep_open = true;
  NativeWindow* window = nullptr;
  WindowCallbacks callbacks;
  // window is captured by reference and set after open() returns; the close requests below only
  // come after that.
  callbacks.on_close_requested = [&] {
    ++requests;
    if (!keep_open) window->destroy();
  };
  callbacks.on_destroyed = [&] { ++destroyed; };
  window = open(main_window(), std::move(callbacks));
  ASSERT_NE(window, nullptr);

  // A close from the system (the window manager's delete request)...
  gtk_window_close(GTK_WINDOW(window->native_parent().handle));
  spin_for(200);
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(system_.labels(), std::vector<std::string>{"main"});
  // ...and from the shell take the same road.
  window->close_request();
  // Counted without spinning: close_request() calls the listener synchronously.
  EXPECT_EQ(requests, 2);
  EXPECT_EQ(system_.find("main"), window);

  keep_open = false;
  window->close_request();
  // Destroyed during close_request(); with no window left the system reports exit code 0 through
  // the loop.
  EXPECT_EQ(destroyed, 1);
  EXPECT_TRUE(system_.labels().empty());
  EXPECT_EQ(system_.find("main"), nullptr);
  EXPECT_TRUE(spin_until([&] { return exit_code_.has_value(); }, 2000));
  EXPECT_EQ(exit_code_, 0);
}

TEST_F(WindowTest, WithoutACloseListenerAWindowCloses) {
  NativeWindow* window = open(main_window());
  ASSERT_NE(window, nullptr);
  // With no close listener the window is destroyed at once and its label removed.
  window->close_request();
  EXPECT_TRUE(system_.labels().empty());
}

TEST_F(WindowTest, MonitorsAreReportedInPhysicalPixels) {
  const int scale = gdk_scale();
  const auto monitors = system_.available_monitors();
  // The virtual display has one screen, so one monitor.
  ASSERT_EQ(monitors.size(), 1u);
  EXPECT_EQ(monitors[0].size, (PhysicalSize{1920u * scale, 1080u * scale}));
  EXPECT_EQ(monitors[0].scale_factor, double(scale));
  EXPECT_EQ(monitors[0].position, (PhysicalPosition{0, 0}));
  EXPECT_TRUE(system_.monitor_from_point(100, 100).has_value());
  // The last pixel is inside; x = 1920 x scale is just past the right edge.
  EXPECT_TRUE(system_.monitor_from_point(1920 * scale - 1, 1080 * scale - 1).has_value());
  EXPECT_FALSE(system_.monitor_from_point(1920 * scale, 100).has_value());
  EXPECT_FALSE(system_.monitor_from_point(-10000, -10000).has_value());
  EXPECT_TRUE(system_.cursor_position().ok());
}

TEST_F(WindowTest, ASecondWindowWithTheSameLabelIsRefused) {
  NativeWindow* window = open(main_window());
  ASSERT_NE(window, nullptr);
  // Refused because "main" is still registered by the open window.
  auto again = system_.create_window(main_window(), {});
  ASSERT_FALSE(again.ok());
  window->destroy();
}

}  // namespace
}  // namespace orvel::host::linux_gtk
