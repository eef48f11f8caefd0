/*
 * Checks place_window, which turns a window record and a monitor into a physical size and an
 * optional position. Every case starts from a 1280x800 centred record and varies the scale, the
 * work area, the overflow margin and explicit coordinates.
 */
#include "host/linux/window_placement.hpp"

#include <gtest/gtest.h>

namespace orvel::host::linux_gtk {
namespace {

Monitor monitor(double scale, WorkArea work) {
  Monitor m;
  m.scale_factor = scale;
  // The monitor size is fixed; only the scale and work area vary between cases.
  m.size = {3840, 2160};
  m.work_area = work;
  return m;
}

app::WindowRecord main_record() {
  app::WindowRecord r;
  r.width = 1280;
  r.height = 800;
  r.center = true;
  r.decorations = false;
  return r;
}

TEST(WindowPlacement, CentresThePhysicalSizeOnTheWorkArea) {
  struct Case {
    double scale;
    WorkArea work;
    PhysicalSize size;
    PhysicalPosition position;
  } cases[] = {
      {1.0, {{0, 0}, {1920, 1080}}, {1280, 800}, {320, 140}},
      {2.0, {{0, 0}, {3840, 2160}}, {2560, 1600}, {640, 280}},
      {1.5, {{0, 0}, {2880, 1620}}, {1920, 1200}, {480, 210}},
      // A taskbar on the left moves the window right by half its width.
      {1.0, {{60, 0}, {1860, 1080}}, {1280, 800}, {350, 140}},
      // Larger than the work area: the offset is negative, truncated toward zero.
      {1.0, {{0, 0}, {1001, 601}}, {1280, 800}, {-139, -99}},
  };
  for (const Case& c : cases) {
    const Placement p = place_window(main_record(), monitor(c.scale, c.work));
    EXPECT_EQ(p.size, c.size) << "scale " << c.scale;
    ASSERT_TRUE(p.position);
    EXPECT_EQ(*p.position, c.position) << "scale " << c.scale;
  }
}

TEST(WindowPlacement, PreventOverflowShrinksToTheWorkAreaLessTheMargin) {
  app::WindowRecord r = main_record();
  r.prevent_overflow = app::Margin{100, 50};
  const Placement p = place_window(r, monitor(1.0, {{0, 0}, {1200, 700}}));
  // 1200 - 100 = 1100 wide and 700 - 50 = 650 high.
  EXPECT_EQ(p.size, (PhysicalSize{1100, 650}));

  r.prevent_overflow = false;
  EXPECT_EQ(place_window(r, monitor(1.0, {{0, 0}, {1200, 700}})).size, (PhysicalSize{1280, 800}));
}

TEST(WindowPlacement, WithoutCentreOrPositionTheWindowManagerPlaces) {
  app::WindowRecord r = main_record();
  r.center = false;
  EXPECT_FALSE(place_window(r, monitor(1.0, {{0, 0}, {1920, 1080}})).position);
  r.x = 10;
  r.y = 20;
  // Given coordinates are logical: (10, 20) at scale 2 is (20, 40).
  EXPECT_EQ(*place_window(r, monitor(2.0, {{0, 0}, {1920, 1080}})).position, (PhysicalPosition{20, 40}));
}

}  // namespace
}  // namespace orvel::host::linux_gtk
