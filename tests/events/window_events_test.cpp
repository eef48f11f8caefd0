/*
 * Exercises WindowEvents, which turns native notifications for the window labelled main into named
 * events on an EventBus. The fixture builds the bus with a callback that records each delivery
 * script instead of evaluating it. It registers listeners with every kind of target, raises an
 * event, and parses the last script for the listener ids and payload text it carries. The tests
 * cover the exact payload JSON and which group of targets each event reaches. They also cover the
 * drag state that decides which drag notifications become events, and whether close_requested lets
 * the window close.
 */
#include "events/window_events.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace orvel::events {
namespace {

using host::DragEvent;

// A bus whose page scripts are recorded instead of evaluated. All listeners
// live in one web view, so each emit is at most one delivery script.
class WindowEventsTest : public ::testing::Test {
 protected:
  WindowEventsTest()
      : bus([this](const std::string&, std::string script) -> Expected<void> {
          scripts.push_back(std::move(script));
          return {};
        }) {}

  std::uint32_t listen(const std::string& event, const EventTarget& target) {
    // Every listener sits in web view main with handler 7; the tests only look at the returned
    // ids.
    auto id = bus.listen("main", event, target, 7);
    EXPECT_TRUE(id.ok());
    return *id;
  }

  // Listeners of `event` with every kind of target, by a short name.
  std::map<std::uint32_t, std::string> listen_all(const std::string& event) {
    // Ids returned by listen key the map, so a delivery's id list can be turned back into target
    // names.
    std::map<std::uint32_t, std::string> names;
    names[listen(event, EventTarget::any())] = "Any";
    names[listen(event, EventTarget::any_label("main"))] = "AnyLabel";
    names[listen(event, EventTarget::window("main"))] = "Window";
    names[listen(event, EventTarget::webview("main"))] = "Webview";
    names[listen(event, EventTarget::webview_window("main"))] = "WebviewWindow";
    names[listen(event, EventTarget::app())] = "App";
    names[listen(event, EventTarget::window("other"))] = "Window(other)";
    // Registration scripts are dropped so that the next recorded script is the delivery under
    // test.
    scripts.clear();
    return names;
  }

  // Who the last delivery reached, and with which payload text.
  std::set<std::string> reached(const std::map<std::uint32_t, std::string>& names) const {
    std::set<std::string> out;
    if (scripts.empty()) return out;
    const auto& script = scripts.back();
    // The ids are read from the last bracketed list in the script, for example the text 3,5,6 out
    // of [3,5,6].
    auto open = script.rfind('['), close = script.rfind(']');
    std::string list = script.substr(open + 1, close - open - 1);
    for (size_t start = 0; start < list.size();) {
      auto comma = list.find(',', start);
      if (comma == std::string::npos) comma = list.size();
      // Each comma-separated id is parsed and looked up with at, which throws for an id missing
      // from the map, so a delivery to an unexpected listener makes the test fail.
      out.insert(names.at(static_cast<std::uint32_t>(std::stoul(list.substr(start, comma - start)))));
      start = comma + 1;
    }
    return out;
  }
  bool last_payload_is(const std::string& payload) const {
    // The payload must be the last field of the delivered object, followed directly by the closing
    // brace.
    return !scripts.empty() && scripts.back().find("payload: " + payload + "}") != std::string::npos;
  }

  std::vector<std::string> scripts;
  EventBus bus;
  // WindowEvents refers to the bus member, which is declared and so initialised before it.
  WindowEvents window{bus, "main"};
};

TEST_F(WindowEventsTest, PayloadsArePrintedExactly) {
  EXPECT_EQ(size_payload({1920, 1200}), R"({"width":1920,"height":1200})");
  EXPECT_EQ(position_payload({-8, 0}), R"({"x":-8,"y":0})");
  // A whole scale factor still prints with one decimal, 1.0, while sizes stay integers.
  EXPECT_EQ(scale_change_payload(1.0, {1280, 800}), R"({"scaleFactor":1.0,"size":{"width":1280,"height":800}})");
  EXPECT_EQ(scale_change_payload(1.5, {1920, 1200}), R"({"scaleFactor":1.5,"size":{"width":1920,"height":1200}})");
  EXPECT_EQ(theme_payload(host::Theme::Dark), "\"dark\"");
  EXPECT_EQ(theme_payload(host::Theme::Light), "\"light\"");
  EXPECT_EQ(created_payload("main"), R"({"label":"main"})");
  // Drag positions print as floating numbers, so x 10 becomes 10.0; paths keep their order, spaces
  // and non-ASCII characters.
  EXPECT_EQ(*drag_payload({DragEvent::Kind::Enter, {"/home/u/a b.txt", "/home/u/é.png"}, 10, 20.5}),
            R"({"paths":["/home/u/a b.txt","/home/u/é.png"],"position":{"x":10.0,"y":20.5}})");
  // An Over event with no paths leaves the paths member out entirely.
  EXPECT_EQ(*drag_payload({DragEvent::Kind::Over, {}, 3, 4}), R"({"position":{"x":3.0,"y":4.0}})");
  // A path holding raw non-text bytes makes the payload an error instead of a string.
  EXPECT_FALSE(drag_payload({DragEvent::Kind::Drop, {"/tmp/\xff\xfe"}, 0, 0}).ok());
}

TEST_F(WindowEventsTest, EachEventReachesItsDeliveryGroup) {
  // window_group is the window-directed delivery; labelled_group adds AnyLabel and Webview
  // listeners of the same label; everyone also reaches App and Window(other).
  const std::set<std::string> window_group{"Any", "Window", "WebviewWindow"};
  const std::set<std::string> labelled_group{"Any", "AnyLabel", "Window", "Webview", "WebviewWindow"};
  const std::set<std::string> everyone{"Any",           "AnyLabel", "Window", "Webview", "WebviewWindow",
                                       "Window(other)", "App"};
  struct Case {
    std::string event;
    std::function<void()> raise;
    std::set<std::string> expected;
    std::string payload;
  };
  const std::vector<Case> cases = {
      {"kivra://resize", [&] { window.resized({1920, 1200}); }, window_group, R"({"width":1920,"height":1200})"},
      {"kivra://move", [&] { window.moved({10, -4}); }, window_group, R"({"x":10,"y":-4})"},
      {"kivra://focus", [&] { window.focus_changed(true); }, window_group, "null"},
      {"kivra://blur", [&] { window.focus_changed(false); }, window_group, "null"},
      {"kivra://scale-change", [&] { window.scale_changed(2.0, {2560, 1600}); }, window_group,
       R"({"scaleFactor":2.0,"size":{"width":2560,"height":1600}})"},
      {"kivra://theme-changed", [&] { window.theme_changed(host::Theme::Dark); }, window_group, "\"dark\""},
      {"kivra://destroyed", [&] { window.destroyed(); }, window_group, "null"},
      {"kivra://drag-enter", [&] { window.drag({DragEvent::Kind::Enter, {"/a"}, 1, 2}, true); }, labelled_group,
       R"({"paths":["/a"],"position":{"x":1.0,"y":2.0}})"},
      {"kivra://drag-leave", [&] { window.drag({DragEvent::Kind::Leave, {}, 0, 0}, true); }, labelled_group, "null"},
      {"kivra://window-created", [&] { raise_window_created(bus, "second"); }, everyone, R"({"label":"second"})"},
      {"kivra://webview-created", [&] { raise_webview_created(bus, "second"); }, everyone, R"({"label":"second"})"},
  };
  // Each case registers a fresh set of seven listeners on its own event name, so the listeners
  // left over from earlier cases never match.
  for (const auto& c : cases) {
    auto names = listen_all(c.event);
    c.raise();
    // One script per raise holds because all listeners share the web view main.
    ASSERT_EQ(scripts.size(), 1u) << c.event;
    EXPECT_EQ(reached(names), c.expected) << c.event;
    EXPECT_TRUE(last_payload_is(c.payload)) << c.event << ": " << scripts.back();
    EXPECT_NE(scripts.back().find("event: '" + c.event + "'"), std::string::npos);
  }
}

TEST_F(WindowEventsTest, DragsOverAPlainWindowGoToTheWindowGroup) {
  auto names = listen_all("kivra://drag-over");
  // With false as the second argument, drags go to the window group instead of the labelled group;
  // the Enter carries a path, so the Over that follows is reported.
  window.drag({DragEvent::Kind::Enter, {"/a"}, 0, 0}, false);
  window.drag({DragEvent::Kind::Over, {}, 5, 6}, false);
  EXPECT_EQ(reached(names), (std::set<std::string>{"Any", "Window", "WebviewWindow"}));
}

TEST_F(WindowEventsTest, OnlyADragThatEnteredWithFilesIsFollowed) {
  // Any listeners on all four drag events make every raised drag event record a script.
  listen("kivra://drag-enter", EventTarget::any());
  listen("kivra://drag-over", EventTarget::any());
  listen("kivra://drag-drop", EventTarget::any());
  listen("kivra://drag-leave", EventTarget::any());
  auto raised = [&] {
    std::vector<std::string> names;
    for (const auto& s : scripts) {
      // The event name is cut out of the event: '...' field, and 8 is the length of that prefix.
      auto start = s.find("event: '") + 8;
      names.push_back(s.substr(start, s.find('\'', start) - start));
    }
    scripts.clear();
    return names;
  };
  scripts.clear();

  // Text dragged from another application: silent from enter to leave.
  window.drag({DragEvent::Kind::Enter, {}, 1, 1}, true);
  window.drag({DragEvent::Kind::Over, {}, 2, 2}, true);
  window.drag({DragEvent::Kind::Leave, {}, 0, 0}, true);
  // An Enter without paths starts no followed drag, so its Over and Leave stay silent too.
  EXPECT_TRUE(raised().empty());

  window.drag({DragEvent::Kind::Enter, {"/a", "/b"}, 1, 1}, true);
  window.drag({DragEvent::Kind::Over, {}, 2, 2}, true);
  window.drag({DragEvent::Kind::Over, {}, 3, 3}, true);
  // The drop ends the followed drag, so the Over after it raises nothing.
  window.drag({DragEvent::Kind::Drop, {"/a", "/b"}, 3, 3}, true);
  window.drag({DragEvent::Kind::Over, {}, 4, 4}, true);  // after the drop: not ours any more
  EXPECT_EQ(raised(), (std::vector<std::string>{"kivra://drag-enter", "kivra://drag-over", "kivra://drag-over",
                                                "kivra://drag-drop"}));

  // A drop whose paths cannot be written raises nothing, and ends the drag.
  window.drag({DragEvent::Kind::Enter, {"/ok"}, 1, 1}, true);
  window.drag({DragEvent::Kind::Drop, {"/bad\xff"}, 1, 1}, true);
  window.drag({DragEvent::Kind::Leave, {}, 0, 0}, true);
  // The failed drop raises nothing and ends the drag, so the Leave is silent as well; only the
  // Enter of this sequence is seen.
  EXPECT_EQ(raised(), (std::vector<std::string>{"kivra://drag-enter"}));
}

TEST_F(WindowEventsTest, OnlyAListenerAimedAtTheWindowKeepsItOpen) {
  struct Case {
    EventTarget target;
    bool may_close;
  };
  // Only Window(main) and WebviewWindow(main) listeners hold the window open; Any does not, even
  // though it receives window events.
  const Case cases[] = {
      {EventTarget::window("main"), false},         {EventTarget::webview_window("main"), false},
      {EventTarget::any(), true},                   {EventTarget::any_label("main"), true},
      {EventTarget::webview("main"), true},         {EventTarget::window("other"), true},
      {EventTarget::app(), true},
  };
  for (const auto& c : cases) {
    auto id = listen("kivra://close-requested", c.target);
    scripts.clear();
    EXPECT_EQ(window.close_requested(), c.may_close) << event_target_text(c.target);
    // The page hears of the request either way (when its listener is in the group).
    if (c.target.kind == EventTarget::Kind::Any || in_window_group(c.target, "main")) {
      ASSERT_EQ(scripts.size(), 1u);
      EXPECT_TRUE(last_payload_is("null"));
    }
    // Removing the listener restores the state in which the window may close.
    bus.unlisten("kivra://close-requested", id);
    EXPECT_TRUE(window.close_requested()) << "after unlisten";
  }
}

}  // namespace
}  // namespace orvel::events
