/*
 * Tests the event target and event name helpers on their own, without a shell. read_event_target
 * parses a JSON value into an EventTarget or returns an error text, and event_target_text writes a
 * target back as JSON. target_matches decides whether a listener's target is reached by an emitted
 * one, and is_valid_event_name filters names. Round trips pin the exact JSON text, including
 * member order and escaping, and the error cases pin the exact messages.
 */
#include <gtest/gtest.h>

#include "events/event_name.hpp"
#include "events/event_target.hpp"

namespace orvel::events {
namespace {

using Kind = EventTarget::Kind;

TEST(EventTarget, ReadsAndWritesEveryKindExactly) {
  // Each pair is parsed and then printed back, so the printed text must equal the input character
  // for character; a label with a quote and the empty label are kept as given.
  const std::pair<std::string, EventTarget> cases[] = {
      {R"({"kind":"Any"})", EventTarget::any()},
      {R"({"kind":"AnyLabel","label":"main"})", EventTarget::any_label("main")},
      {R"({"kind":"App"})", EventTarget::app()},
      {R"({"kind":"Window","label":"main"})", EventTarget::window("main")},
      {R"({"kind":"Webview","label":"w\"x"})", EventTarget::webview("w\"x")},
      {R"({"kind":"WebviewWindow","label":""})", EventTarget::webview_window("")},
  };
  for (const auto& [text, target] : cases) {
    auto read = read_event_target(Json::parse(text));
    ASSERT_TRUE(read) << text << ": " << read.error();
    EXPECT_EQ(*read, target) << text;
    EXPECT_EQ(event_target_text(target), text);
  }
  // Other members are ignored, also a label on a kind without one.
  auto extra = read_event_target(Json::parse(R"({"label":"x","kind":"App","more":1})"));
  ASSERT_TRUE(extra);
  // Printing drops the stray label because App has none, and writes kind first even though the
  // input listed it second.
  EXPECT_EQ(event_target_text(*extra), R"({"kind":"App"})");
}

TEST(EventTarget, RefusesUnknownKindsAndMissingLabels) {
  // Unknown kinds list all six accepted kinds, a labelled kind without a label or an object
  // without a kind names the missing field, and a non-object input is refused as a whole.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"kind":"Everything"})",
       "unknown variant `Everything`, expected one of `Any`, `AnyLabel`, `App`, `Window`, `Webview`, `WebviewWindow`"},
      {R"({"kind":"Window"})", "missing field `label`"},
      {R"({"label":"main"})", "missing field `kind`"},
      {R"({"kind":"Window","label":3})", "invalid type: expected a string for field `label`"},
      {R"("Any")", "invalid type: expected an event target object"},
  };
  for (const auto& [text, error] : cases) {
    auto read = read_event_target(Json::parse(text));
    ASSERT_FALSE(read) << text;
    EXPECT_EQ(read.error(), error);
  }
}

TEST(EventTarget, MatchingTable) {
  const auto any = EventTarget::any(), app = EventTarget::app();
  const auto window = EventTarget::window("main"), webview = EventTarget::webview("main"),
             both = EventTarget::webview_window("main"), label = EventTarget::any_label("main"),
             other_window = EventTarget::window("other");
  struct Case {
    EventTarget emitted;
    std::vector<EventTarget> reached, missed;
  };
  // Each row gives the emitted target, the listener targets it must reach and those it must miss;
  // for example a Window(main) emit reaches Any, Window(main) and AnyLabel(main) listeners but not
  // WebviewWindow(main), Webview(main), App or Window(other).
  const Case cases[] = {
      {any, {any, app, window, webview, both, label, other_window}, {}},
      {label, {any, window, webview, both, label}, {app, other_window, EventTarget::any_label("x")}},
      {app, {any, app}, {window, webview, both, label}},
      {window, {any, window, label}, {both, webview, app, other_window}},
      {webview, {any, webview, label}, {window, both, app}},
      {both, {any, both, label}, {window, webview, app}},
  };
  for (const auto& c : cases) {
    for (const auto& l : c.reached) {
      // target_matches takes the listener's target first and the emitted target second.
      EXPECT_TRUE(target_matches(l, c.emitted)) << event_target_text(c.emitted) << " -> " << event_target_text(l);
    }
    for (const auto& l : c.missed) {
      EXPECT_FALSE(target_matches(l, c.emitted)) << event_target_text(c.emitted) << " -> " << event_target_text(l);
    }
  }
}

TEST(EventName, LettersAndNumbersOfAnyScriptAndFourMarks) {
  // Accepted names include the empty name, names with colons, slashes, dashes and underscores, and
  // several non-ASCII entries.
  for (const char* name : {"kivra://resize", "my-event", "chat/new:msg_2", "", "kivra://close-requested",
                           "\xC3\xA9t\xC3\xA9", "\xD9\xA3", "\xE2\x85\xAB", "\xC2\xBD", "\xE6\x97\xA5"}) {
    EXPECT_TRUE(is_valid_event_name(name)) << name;
  }
  // Rejected names include whitespace, a dot, quotes, a backslash, a newline, a semicolon and
  // three non-ASCII byte sequences.
  for (const char* name : {"a b", "a.b", "a'b", "a\"b", "a\\b", "a\nb", "a;b", "\xE2\x80\xA8", "\xFF", "a\xC3"}) {
    EXPECT_FALSE(is_valid_event_name(name)) << name;
  }
}

}  // namespace
}  // namespace orvel::events
