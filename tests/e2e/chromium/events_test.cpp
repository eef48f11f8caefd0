// The event bus from real pages: listen, emit, targets, and what reloads and
// unregistering leave behind.
#include "browser_fixture.hpp"

#include "events/event_bus.hpp"

namespace orvel::testing {
namespace {

class Events : public BrowserTest {
 protected:
  // Page helpers: listen(name, event, target) records deliveries per listener name.
  void install_helpers() {
    // transformCallback turns the recorder into a handler id; the listen invoke resolves to the
    // new event id.
    eval(R"((() => {
      const i = window.__KIVRA_INTERNALS__;
      window.__got = [];
      window.listen = (name, event, target) => {
        const handler = i.transformCallback((e) => window.__got.push({ name, event: e.event, payload: e.payload, id: e.id }));
        return i.invoke('plugin:event|listen', { event, target, handler });
      };
    })())");
  }
  Json got() { return eval("window.__got"); }
};

TEST_F(Events, ConsecutiveIdsAndEmitWithoutPayload) {
  open(dev_url("index.html"));
  install_helpers();
  // The two listens are awaited one after the other, so their ids are assigned in call order and
  // must be consecutive.
  auto ids = eval(R"(Promise.all([]).then(async () => [
      await listen('a', 'my-event', { kind: 'Any' }),
      await listen('b', 'my-event', { kind: 'App' })]))");
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(ids[1].get<std::uint32_t>(), ids[0].get<std::uint32_t>() + 1);
  // An emit without a payload must arrive as payload null.
  eval("window.__KIVRA_INTERNALS__.invoke('plugin:event|emit', { event: 'my-event' })");
  ASSERT_TRUE(wait_for("window.__got.length === 2"));
  // Sorted by id because the test does not assert the delivery order between the two listeners.
  auto deliveries = eval("window.__got.sort((x, y) => x.id - y.id)");
  EXPECT_EQ(deliveries[0], Json({{"name", "a"}, {"event", "my-event"}, {"payload", nullptr}, {"id", ids[0]}}));
  EXPECT_EQ(deliveries[1], Json({{"name", "b"}, {"event", "my-event"}, {"payload", nullptr}, {"id", ids[1]}}));
}

TEST_F(Events, EmitToReachesTheMatchingTargets) {
  open(dev_url("index.html"));
  install_helpers();
  // One listener per target kind, plus "Other" on a different label and a "marker" listener on the
  // separate 'done' event.
  eval(R"((async () => {
    await listen('Any', 'e', { kind: 'Any' });
    await listen('App', 'e', { kind: 'App' });
    await listen('Window', 'e', { kind: 'Window', label: 'main' });
    await listen('Webview', 'e', { kind: 'Webview', label: 'main' });
    await listen('WebviewWindow', 'e', { kind: 'WebviewWindow', label: 'main' });
    await listen('AnyLabel', 'e', { kind: 'AnyLabel', label: 'main' });
    await listen('Other', 'e', { kind: 'Window', label: 'other' });
    await listen('marker', 'done', { kind: 'Any' });
  })())");
  // Each pair is a target to emit to and the listener names that must receive it; for example,
  // Window "main" reaches Any, AnyLabel and Window but not Webview.
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {R"({"kind":"Window","label":"main"})", {"Any", "AnyLabel", "Window"}},
      {R"({"kind":"AnyLabel","label":"main"})", {"Any", "AnyLabel", "Webview", "Window", "WebviewWindow"}},
      {R"({"kind":"App"})", {"Any", "App"}},
      {R"({"kind":"Webview","label":"main"})", {"Any", "AnyLabel", "Webview"}},
      {R"({"kind":"WebviewWindow","label":"main"})", {"Any", "AnyLabel", "WebviewWindow"}},
      {R"({"kind":"Any"})", {"Any", "AnyLabel", "App", "Other", "Webview", "Window", "WebviewWindow"}},
  };
  for (const auto& [target, expected] : cases) {
    // Cleared per case so that only this emit's deliveries are compared.
    eval("window.__got = []");
    eval("window.__KIVRA_INTERNALS__.invoke('plugin:event|emit_to', { target: " + target +
         ", event: 'e', payload: { n: 1 } })");
    // Deliveries to one web view keep their order: the marker comes last.
    eval("window.__KIVRA_INTERNALS__.invoke('plugin:event|emit', { event: 'done' })");
    ASSERT_TRUE(wait_for("window.__got.some((d) => d.name === 'marker')")) << target;
    // The marker is excluded and the names sorted, so the comparison does not depend on delivery
    // order.
    auto names = eval(R"(window.__got.filter((d) => d.name !== 'marker').map((d) => d.name).sort())");
    auto sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(names, Json(sorted)) << target;
    // Every delivery except the marker must carry the payload {n: 1}.
    EXPECT_EQ(eval("window.__got.every((d) => d.name === 'marker' || d.payload.n === 1)"), true);
  }
}

TEST_F(Events, InvalidNamesAreRefusedByAllFourCommands) {
  open(dev_url("index.html"));
  // attempt() turns a rejection into its error value and a success into 'accepted', so all six
  // outcomes come back in one array.
  auto errors = eval(R"((async () => {
    const i = window.__KIVRA_INTERNALS__;
    const h = i.transformCallback(() => {});
    const attempt = (cmd, args) => i.invoke('plugin:event|' + cmd, args).then(() => 'accepted', (e) => e);
    return [
      await attempt('listen', { event: 'a b', target: { kind: 'Any' }, handler: h }),
      await attempt('unlisten', { event: 'a.b', eventId: 1 }),
      await attempt('emit', { event: "it's" }),
      await attempt('emit_to', { target: { kind: 'Any' }, event: 'a.b' }),
      await attempt('emit', { event: 'kivra://close-requested' }),
      await attempt('emit', { event: '' }),
    ];
  })())");
  const std::string cause = "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";
  ASSERT_EQ(errors.size(), 6u);
  EXPECT_EQ(errors[0], "invalid args `event` for command `listen`: " + cause);
  EXPECT_EQ(errors[1], "invalid args `event` for command `unlisten`: " + cause);
  EXPECT_EQ(errors[2], "invalid args `event` for command `emit`: " + cause);
  EXPECT_EQ(errors[3], "invalid args `event` for command `emit_to`: " + cause);
  // emit accepts a name with "://" and an empty name, unlike the four rejected cases above.
  EXPECT_EQ(errors[4], "accepted");
  EXPECT_EQ(errors[5], "accepted");
}

TEST_F(Events, UnregisterListenerSilencesTheHandlerButNotTheShell) {
  open(dev_url("index.html"));
  install_helpers();
  const auto id = eval("listen('a', 'e', { kind: 'Any' })").get<std::uint32_t>();
  // Inspects the page-side listener registry: it has a null prototype, and each entry is
  // non-enumerable and non-writable while still holding its target.
  auto record = eval("(() => { const r = window['__internal_unstable_listeners_object_id__']; "
                     "const d = Object.getOwnPropertyDescriptor(r.e, '" + std::to_string(id) + "'); "
                     "return { proto: Object.getPrototypeOf(r) === null, target: d.value.target, "
                     "configurable: d.configurable, enumerable: d.enumerable, writable: d.writable }; })()");
  EXPECT_EQ(record, Json::parse(R"({"proto":true,"target":{"kind":"Any"},"configurable":true,"enumerable":false,"writable":false})"));

  // unregisterListener drops only the page-side handler; the shell still holds the listener, as
  // the checks below show.
  eval("window.__KIVRA_EVENT_PLUGIN_INTERNALS__.unregisterListener('e', " + std::to_string(id) + ")");
  // Emitted from the shell side; settle() waits in case a delivery arrives, since none should.
  ASSERT_TRUE(shell->events->emit("e", "1"));
  settle();
  EXPECT_EQ(got(), Json::array());
  EXPECT_TRUE(shell->events->has_page_listener("e", [](const events::EventTarget&) { return true; }));
  // The registry still lists the id after unregisterListener.
  EXPECT_EQ(eval("Object.getOwnPropertyNames(window['__internal_unstable_listeners_object_id__'].e)"),
            Json::array({std::to_string(id)}));

  // The unlisten command is what removes the shell-side listener.
  eval("window.__KIVRA_INTERNALS__.invoke('plugin:event|unlisten', { event: 'e', eventId: " + std::to_string(id) + " })");
  EXPECT_FALSE(shell->events->has_page_listener("e", [](const events::EventTarget&) { return true; }));
}

TEST_F(Events, ReloadLeavesOldIdsInert) {
  open(dev_url("index.html"));
  install_helpers();
  const auto old_id = eval("listen('a', 'e', { kind: 'Any' })").get<std::uint32_t>();
  // The reload discards the document that held the old handler, so the shell emit below must reach
  // nothing.
  reload();
  install_helpers();
  ASSERT_TRUE(shell->events->emit("e", R"({"late":true})"));
  settle();
  EXPECT_EQ(got(), Json::array());
  // The new document has no registry object until something listens again.
  EXPECT_EQ(eval("window['__internal_unstable_listeners_object_id__'] === undefined"), true);
  // The new document listens again; the counter went on.
  const auto new_id = eval("listen('b', 'e', { kind: 'Any' })").get<std::uint32_t>();
  // Ids come from a counter that the reload does not reset.
  EXPECT_GT(new_id, old_id);
  ASSERT_TRUE(shell->events->emit("e", "2"));
  ASSERT_TRUE(wait_for("window.__got.length === 1"));
  EXPECT_EQ(got()[0], Json({{"name", "b"}, {"event", "e"}, {"payload", 2}, {"id", new_id}}));
}

}  // namespace
}  // namespace orvel::testing
