// Drag regions, clicked with the browser's own mouse events.
#include "browser_fixture.hpp"

namespace orvel::testing {
namespace {

class DragRegions : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    // The page is opened only if the base SetUp had no fatal failure, since otherwise there may be
    // no shell or engine.
    if (!HasFatalFailure()) open(dev_url("drag.html"));
  }

  // Presses the primary button `clicks` times in a row on the element: at its
  // centre, or at its padding when its children cover the centre.
  void click(const std::string& id, int clicks = 1, bool padding = false) {
    // Coordinates are viewport CSS pixels from getBoundingClientRect; padding mode aims 2 px
    // inside the top-left corner.
    auto box = eval("(() => { const r = document.getElementById('" + id + "').getBoundingClientRect(); " +
                    (padding ? "return { x: r.x + 2, y: r.y + 2 }; })()"
                             : "return { x: r.x + r.width / 2, y: r.y + r.height / 2 }; })()"));
    // clickCount rises with each press, so with clicks 2 the second press is a double click;
    // buttons is 1 while pressed and 0 on release.
    for (int count = 1; count <= clicks; ++count) {
      for (const char* type : {"mousePressed", "mouseReleased"}) {
        auto sent = command("Input.dispatchMouseEvent", {{"type", type},
                                                         {"x", box["x"]},
                                                         {"y", box["y"]},
                                                         {"button", "left"},
                                                         {"buttons", std::string(type) == "mousePressed" ? 1 : 0},
                                                         {"clickCount", count}});
        ASSERT_TRUE(sent) << sent.error();
      }
    }
  }

  // Waits up to 5 s for at least `expected` calls, then settles 200 ms to catch any extra ones. It
  // returns the calls and clears them, so the next case starts empty; with expected 0 the wait
  // ends at once.
  std::vector<std::string> calls_after(std::size_t expected) {
    main_thread->pump_until([&] { return window_calls->taken().size() >= expected; }, std::chrono::seconds(5));
    settle(std::chrono::milliseconds(200));  // and nothing more
    auto calls = window_calls->taken();
    std::lock_guard guard(window_calls->lock);
    window_calls->commands.clear();
    return calls;
  }
};

using Calls = std::vector<std::string>;

TEST_F(DragRegions, DecidesByTheNearestMarkedOrClickableElement) {
  const std::pair<const char*, Calls> cases[] = {
      {"deep-button", {}},
      {"deep-span", {"start_dragging"}},
      {"deep-role", {}},
      {"deep-tabindex", {"start_dragging"}},
      {"deep-off-span", {}},
      {"self-button", {"start_dragging"}},
      {"region", {"start_dragging"}},
      {"region-child", {}},
      {"other-child", {}},
      {"plain", {}},
  };
  for (const auto& [id, expected] : cases) {
    // "region" is clicked at its padding because its children cover its centre.
    click(id, 1, std::string(id) == "region");
    EXPECT_EQ(calls_after(expected.size()), expected) << id;
  }
}

TEST_F(DragRegions, DoubleClickDragsThenTogglesMaximize) {
  click("self-button", 2);
  // The first press of the double click starts the drag and the second toggles maximize, in that
  // order.
  EXPECT_EQ(calls_after(2), (Calls{"start_dragging", "internal_toggle_maximize"}));
}

}  // namespace
}  // namespace orvel::testing
