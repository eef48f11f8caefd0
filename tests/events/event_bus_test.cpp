/*
 * Unit tests for EventBus, driven through a send function that records each (web view label,
 * script) pair, or fails for one chosen label. They check that page listens and shell listens draw
 * ids from one shared counter, and that emit builds one delivery script per web view holding every
 * matching id. emit_to and emit_filter select ids by target, and any-targets always pass. unlisten
 * drops an id and ignores unknown ones, and a failed send aborts the listen or emit that needed
 * it.
 */
#include <gtest/gtest.h>

#include "events/event_bus.hpp"

#include <mutex>
#include <set>
#include <thread>

namespace orvel::events {
namespace {

// A bus whose evaluations are recorded per web view.
struct RecordingBus {
  std::vector<std::pair<std::string, std::string>> sent;  // (web view, script)
  // When set, sends to this label return the error "web view is gone" and are not added to `sent`,
  // so a test can check both the failure and what did get through.
  std::optional<std::string> refuse;                      // web view whose sends fail
  EventBus bus{[this](const std::string& label, std::string script) -> Expected<void> {
    if (refuse && *refuse == label) return fail("web view is gone");
    sent.emplace_back(label, std::move(script));
    return {};
  }};
};

// Two listens in a row get ids n and n+1, and each one sends its listen script at once. The script
// carries the target as JSON, the page's handler id (77), the event name list and the bus id.
TEST(EventBus, ListenTakesConsecutiveIdsAndSendsTheListenScript) {
  RecordingBus t;
  auto first = t.bus.listen("main", "my-event", EventTarget::window("main"), 77);
  auto second = t.bus.listen("main", "my-event", EventTarget::any(), 78);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*second, *first + 1);
  ASSERT_EQ(t.sent.size(), 2u);
  EXPECT_EQ(t.sent[0].first, "main");
  EXPECT_EQ(t.sent[0].second, listen_script("my-event", EventTarget::window("main"), 77, *first));
  EXPECT_NE(t.sent[0].second.find("{ target: {\"kind\":\"Window\",\"label\":\"main\"}, handlerId: 77 }"),
            std::string::npos)
      << t.sent[0].second;
  EXPECT_NE(t.sent[0].second.find("['my-event'], '" + std::to_string(*first) + "', {"), std::string::npos);
}

// Four threads each listen 100 times, giving 400 ids. If they are all distinct and the largest is
// 399, the counter must start at 0 and skip none, even under concurrent calls.
TEST(EventBus, ConcurrentListensGetDistinctIdsAndAreAllRecorded) {
  std::mutex lock;
  std::string delivery;
  EventBus bus([&](const std::string&, std::string script) -> Expected<void> {
    std::lock_guard guard(lock);
    delivery = std::move(script);
    return {};
  });
  std::set<std::uint32_t> ids;
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      for (int n = 0; n < 100; ++n) {
        auto id = bus.listen("main", "e", EventTarget::any(), 1);
        std::lock_guard guard(lock);
        ids.insert(*id);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(ids.size(), 400u);
  EXPECT_EQ(*ids.rbegin(), 399u);
  // All 400 ids belong to "main", so one delivery script holds them. Its last bracketed list has
  // 400 ids and therefore 399 commas.
  ASSERT_TRUE(bus.emit("e", "null"));
  const auto list = delivery.substr(delivery.rfind('['), delivery.rfind(']') - delivery.rfind('['));
  EXPECT_EQ(std::count(list.begin(), list.end(), ','), 399);
}

// The failed listen still used up id 0, so the next successful listen gets 1. Nothing is recorded
// for the failed one, so no listener for "e" is found.
TEST(EventBus, ListenThatCannotBeSentRecordsNothingAndLosesTheId) {
  RecordingBus t;
  t.refuse = "gone";
  auto failed = t.bus.listen("gone", "e", EventTarget::any(), 1);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "web view is gone");
  EXPECT_FALSE(t.bus.has_page_listener("e", [](const EventTarget&) { return true; }));
  auto next = t.bus.listen("main", "e", EventTarget::any(), 1);
  EXPECT_EQ(*next, 1u);
}

// Plain emit ignores targets: the app and window("x") listeners on "main" both receive it. The
// listener for "other" does not, so the result is exactly two scripts, one per web view.
TEST(EventBus, EmitDeliversAllIdsOfEachWebViewWhateverTheirTargets) {
  RecordingBus t;
  auto a = *t.bus.listen("main", "e", EventTarget::app(), 1);
  auto b = *t.bus.listen("main", "e", EventTarget::window("x"), 2);
  auto c = *t.bus.listen("second", "e", EventTarget::any(), 3);
  (void)t.bus.listen("main", "other", EventTarget::any(), 4);
  t.sent.clear();
  ASSERT_TRUE(t.bus.emit("e", "null"));
  std::map<std::string, std::string> by_view(t.sent.begin(), t.sent.end());
  ASSERT_EQ(by_view.size(), 2u);
  EXPECT_EQ(by_view["main"], delivery_script("e", "null", {a, b}));
  EXPECT_EQ(by_view["second"], delivery_script("e", "null", {c}));
  EXPECT_NE(by_view["main"].find("fn({event: 'e', payload: null}, [" + std::to_string(a) + "," + std::to_string(b) +
                                 "]);"),
            std::string::npos)
      << by_view["main"];
}

// emit_to window("main") admits the any-target and window("main") listeners, and any_label("main")
// on "second". It excludes webview_window("main") and the app listener, so "third" gets no script
// at all.
TEST(EventBus, EmitToSendsOnlyMatchingIdsAndNothingWhenNoneMatch) {
  RecordingBus t;
  auto any = *t.bus.listen("main", "e", EventTarget::any(), 1);
  auto window = *t.bus.listen("main", "e", EventTarget::window("main"), 2);
  (void)t.bus.listen("main", "e", EventTarget::webview_window("main"), 3);
  auto label = *t.bus.listen("second", "e", EventTarget::any_label("main"), 4);
  (void)t.bus.listen("third", "e", EventTarget::app(), 5);
  t.sent.clear();
  ASSERT_TRUE(t.bus.emit_to(EventTarget::window("main"), "e", R"({"a":1})"));
  std::map<std::string, std::string> by_view(t.sent.begin(), t.sent.end());
  ASSERT_EQ(by_view.size(), 2u);
  EXPECT_EQ(by_view["main"], delivery_script("e", R"({"a":1})", {any, window}));
  EXPECT_EQ(by_view["second"], delivery_script("e", R"({"a":1})", {label}));
}

TEST(EventBus, UnlistenRemovesFromEveryWebViewAndIgnoresUnknownIds) {
  RecordingBus t;
  auto id = *t.bus.listen("second", "e", EventTarget::any(), 1);
  // Both a wrong id and a wrong event name are ignored: the listener for "e" survives both calls.
  t.bus.unlisten("e", id + 100);
  t.bus.unlisten("nothing", id);
  EXPECT_TRUE(t.bus.has_page_listener("e", [](const EventTarget&) { return true; }));
  t.bus.unlisten("e", id);
  EXPECT_FALSE(t.bus.has_page_listener("e", [](const EventTarget&) { return true; }));
  t.sent.clear();
  ASSERT_TRUE(t.bus.emit("e", "1"));
  EXPECT_TRUE(t.sent.empty());
}

// The filter only accepts window "main", yet the any-target listener is still delivered.
// window("other") is left out, so one script carries two ids.
TEST(EventBus, FilterAlwaysAdmitsAnyTargets) {
  RecordingBus t;
  auto any = *t.bus.listen("main", "e", EventTarget::any(), 1);
  auto window = *t.bus.listen("main", "e", EventTarget::window("main"), 2);
  (void)t.bus.listen("main", "e", EventTarget::window("other"), 3);
  const TargetFilter main_window = [](const EventTarget& target) {
    return target.kind == EventTarget::Kind::Window && target.label == "main";
  };
  t.sent.clear();
  ASSERT_TRUE(t.bus.emit_filter("e", "null", main_window));
  ASSERT_EQ(t.sent.size(), 1u);
  EXPECT_EQ(t.sent[0].second, delivery_script("e", "null", {any, window}));
  EXPECT_TRUE(t.bus.has_page_listener("e", main_window));
  EXPECT_FALSE(t.bus.has_page_listener("e", [](const EventTarget& target) { return target.kind == EventTarget::Kind::App; }));
}

TEST(EventBus, ShellEmitsCheckTheNameAndAFailedSendStopsTheEmit) {
  RecordingBus t;
  std::vector<std::string> heard;
  t.bus.listen_shell("e", EventTarget::any(), [&](const Event& event) { heard.push_back(event.payload); });
  // The event name is checked before anything is sent. A space is outside the permitted
  // characters, and the error message repeats the name.
  auto bad = t.bus.emit("bad name", "null");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "only alphanumeric, '-', '/', ':', '_' permitted for event names: bad name");

  ASSERT_TRUE(t.bus.emit("e", "2"));
  EXPECT_EQ(heard, std::vector<std::string>{"2"});

  (void)t.bus.listen("gone", "e", EventTarget::any(), 1);
  t.refuse = "gone";
  // Once "gone" refuses its send, emit returns that error. The shell listener then stays at one
  // call.
  auto stopped = t.bus.emit("e", "3");
  ASSERT_FALSE(stopped);
  EXPECT_EQ(heard.size(), 1u);  // the shell's own listeners are not reached
}

// The shell listener takes the next id after the page listener, and that same id comes back as
// event.id. Its app target matches emit_to(app) but not emit_to(window "main"), and after
// unlisten_shell a plain emit no longer reaches it.
TEST(EventBus, ShellListenersShareTheIdCounterAndTargetMatching) {
  RecordingBus t;
  auto page = *t.bus.listen("main", "e", EventTarget::any(), 1);
  int calls = 0;
  std::uint32_t seen = 0;
  auto shell = t.bus.listen_shell("e", EventTarget::app(), [&](const Event& event) {
    ++calls;
    seen = event.id;
  });
  EXPECT_EQ(shell, page + 1);
  ASSERT_TRUE(t.bus.emit_to(EventTarget::window("main"), "e", "null"));
  EXPECT_EQ(calls, 0);
  ASSERT_TRUE(t.bus.emit_to(EventTarget::app(), "e", "null"));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen, shell);
  t.bus.unlisten_shell(shell);
  ASSERT_TRUE(t.bus.emit("e", "null"));
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace orvel::events
