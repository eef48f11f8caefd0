// The bridge object, the transport and its replies, from real pages.
#include "browser_fixture.hpp"

#include "bridge/channel_store.hpp"
#include "bridge/webviews.hpp"

namespace orvel::testing {
namespace {

// The console line printed when an invocation over the custom protocol fails and the page switches
// to postMessage; tests check for it to tell which path was used.
const char* kFallbackWarning = "IPC custom protocol failed, Kivra will now use the postMessage interface instead";

// Settles an invocation into {ok: value} or {err: value}.
std::string settled(const std::string& invoke_args) {
  // Turns a rejection into a value, {ok: value} or {err: value}, so eval can compare both outcomes
  // as JSON.
  return "window.__KIVRA_INTERNALS__.invoke(" + invoke_args +
         ").then((ok) => ({ ok }), (err) => ({ err }))";
}

// Gives these tests their own suite name on the BrowserTest fixture.
class Bridge : public BrowserTest {};

TEST_F(Bridge, ProtocolRoundTripLeavesNoCallbacksBehind) {
  open(dev_url("index.html"));
  // Three invocations run in sequence; callbacks.size must be the same before and after, so each
  // call that resolved removed its callback.
  auto result = eval(R"((async () => {
    const i = window.__KIVRA_INTERNALS__;
    const before = i.callbacks.size;
    const version = await i.invoke('plugin:app|version');
    const name = await i.invoke('plugin:app|name');
    const echoed = await i.invoke('plugin:test|echo');
    return { version, name, echoed, before, after: i.callbacks.size };
  })())");
  EXPECT_EQ(result["version"], "0.1.0");
  EXPECT_EQ(result["name"], "Orvel");
  EXPECT_EQ(result["echoed"], Json::object());  // no payload sends {}
  EXPECT_EQ(result["before"], result["after"]);
  EXPECT_FALSE(console_has(kFallbackWarning));
  // The custom headers make the browser ask first; no other test calls
  // plugin:app|name, so no cached answer spares this preflight.
  const std::string name_url = "http://ipc.localhost/plugin%3Aapp%7Cname";
  // ipc_methods lists each request to the IPC host as method and URL, with the command's colon and
  // bar percent-encoded in the path.
  const auto& seen = *ipc_methods;
  auto preflight = std::find(seen.begin(), seen.end(), "OPTIONS " + name_url);
  auto post = std::find(seen.begin(), seen.end(), "POST " + name_url);
  // The OPTIONS request must come before the POST, and the POST must have happened.
  EXPECT_TRUE(preflight < post && post != seen.end()) << ::testing::PrintToString(seen);
}

TEST_F(Bridge, MetadataCarriesEscapedLabels) {
  // The labels hold quotes, a backslash and a closing script tag, which must reach metadata
  // unchanged without breaking the injected script.
  open(dev_url("index.html"), "w\"in'dow\\", "view</script>");
  EXPECT_EQ(eval("window.__KIVRA_INTERNALS__.metadata"),
            Json({{"currentWindow", {{"label", "w\"in'dow\\"}}}, {"currentWebview", {{"label", "view</script>"}}}}));
  // That window is not granted anything: the bridge still answers.
  EXPECT_EQ(eval(settled("'plugin:app|version'")), Json({{"err", "Command plugin:app|version not allowed by ACL"}}));
}

TEST_F(Bridge, GlobalsAreReadOnlyAndTheKeyIsNowhere) {
  open(dev_url("index.html"));
  // Lists every global and bridge member that is not non-writable, non-enumerable and
  // non-configurable, so both lists must come back empty; plugins must stay ordinary, and texts
  // joins the string form of each bridge member, the metadata and postMessage so the invoke key
  // can be searched for.
  auto result = eval(R"((() => {
    const i = window.__KIVRA_INTERNALS__;
    const locked = (o, n) => { const d = Object.getOwnPropertyDescriptor(o, n);
      return !!d && !d.writable && !d.enumerable && !d.configurable; };
    const globals = ['isKivra', 'ipc', '__KIVRA_INTERNALS__', '__KIVRA_EVENT_PLUGIN_INTERNALS__',
                     '__internal_unstable_listeners_function_id__'].filter((n) => !locked(window, n));
    const members = ['metadata', 'postMessage', '__KIVRA_PATTERN__', 'ipc', 'convertFileSrc', 'transformCallback',
                     'unregisterCallback', 'runCallback', 'callbacks', 'invoke'].filter((n) => !locked(i, n));
    const plugins = Object.getOwnPropertyDescriptor(i, 'plugins');
    const texts = Object.getOwnPropertyNames(i).map((n) => String(i[n])).join('\n') +
                  JSON.stringify(i.metadata) + String(window.ipc.postMessage);
    return {
      globals, members, isKivra: window.isKivra,
      pluginsOrdinary: plugins.writable && plugins.enumerable && plugins.configurable,
      path: i.plugins.path, metadata: i.metadata,
      patternFrozen: Object.isFrozen(i.__KIVRA_PATTERN__), pattern: i.__KIVRA_PATTERN__.pattern,
      ipcFrozen: Object.isFrozen(window.ipc) && Object.isFrozen(i.ipc),
      prototypeExtensible: Object.isExtensible(Object.prototype),
      texts,
    };
  })())");
  EXPECT_EQ(result["globals"], Json::array());
  EXPECT_EQ(result["members"], Json::array());
  EXPECT_EQ(result["isKivra"], true);
  EXPECT_EQ(result["pluginsOrdinary"], true);
  // path reports a backslash separator and a semicolon delimiter.
  EXPECT_EQ(result["path"], Json({{"sep", "\\"}, {"delimiter", ";"}}));
  EXPECT_EQ(result["metadata"], Json::parse(R"({"currentWindow":{"label":"main"},"currentWebview":{"label":"main"}})"));
  EXPECT_EQ(result["patternFrozen"], true);
  EXPECT_EQ(result["pattern"], "brownfield");
  EXPECT_EQ(result["ipcFrozen"], true);
  // Locking the bridge must leave Object.prototype extensible.
  EXPECT_EQ(result["prototypeExtensible"], true);
  // The invoke key of this run must not appear in any bridge text the page can read.
  EXPECT_EQ(result["texts"].get<std::string>().find(shell->invoke_key), std::string::npos);
}

TEST_F(Bridge, ConvertFileSrcAndCallbackWarnings) {
  open(dev_url("index.html"));
  // The whole path is percent-encoded onto the asset host, drive colon and backslash included; a
  // second argument picks another host, here ipc.
  EXPECT_EQ(eval(R"(window.__KIVRA_INTERNALS__.convertFileSrc("C:\\a b.png"))"),
            "http://asset.localhost/C%3A%5Ca%20b.png");
  EXPECT_EQ(eval(R"(window.__KIVRA_INTERNALS__.convertFileSrc("x", "ipc"))"), "http://ipc.localhost/x");
  // Running an id that was never registered only warns on the console; waiting on an expression
  // that is always true gives the page a round trip before the console is read.
  eval("window.__KIVRA_INTERNALS__.runCallback(12345, 1)");
  EXPECT_TRUE(wait_for("true"));
  EXPECT_TRUE(console_has("12345")) << ::testing::PrintToString(console());
  EXPECT_TRUE(console_has("reloaded"));
}

TEST_F(Bridge, FailuresRejectWithTheirValues) {
  open(dev_url("index.html"));
  // A command failure rejects with its error value as sent, here an object, and an unknown plugin
  // is refused with the ACL message.
  EXPECT_EQ(eval(settled("'plugin:test|fail'")), Json::parse(R"({"err":{"code":7,"text":"broken"}})"));
  EXPECT_EQ(eval(settled("'plugin:nope|x'")), Json({{"err", "Command plugin:nope|x not allowed by ACL"}}));
  // A 500 answer: the shell no longer knows the web view.
  shell->webviews->remove("main");
  // With the web view removed the call still fails over the protocol, not the postMessage
  // fallback, as the missing warning shows.
  EXPECT_EQ(eval(settled("'plugin:app|version'")), Json({{"err", "failed to acquire webview reference"}}));
  EXPECT_FALSE(console_has(kFallbackWarning));
}

TEST_F(Bridge, BodyFormsAndHeaders) {
  open(dev_url("index.html"));
  // A Map becomes an object, typed arrays and ArrayBuffers become number arrays, and an object's
  // own __KIVRA_TO_IPC_KEY__ function supplies its serialized form.
  auto echoed = eval(R"(window.__KIVRA_INTERNALS__.invoke('plugin:test|echo', {
      map: new Map([['a', 1]]), u8: new Uint8Array([1, 2]), buffer: new Uint8Array([3]).buffer,
      own: { __KIVRA_TO_IPC_KEY__: () => 'custom' }, plain: [1, 'x'] }))");
  EXPECT_EQ(echoed, Json::parse(R"({"map":{"a":1},"u8":[1,2],"buffer":[3],"own":"custom","plain":[1,"x"]})"));
  // A plain array or Uint8Array payload is sent as raw bytes, which echo reports under bytes.
  EXPECT_EQ(eval("window.__KIVRA_INTERNALS__.invoke('plugin:test|echo', [1, 2, 255])"),
            Json::parse(R"({"bytes":[1,2,255]})"));
  EXPECT_EQ(eval("window.__KIVRA_INTERNALS__.invoke('plugin:test|echo', new Uint8Array([9]))"),
            Json::parse(R"({"bytes":[9]})"));
  // A large body arrives whole through the engine's request interception.
  EXPECT_EQ(eval("window.__KIVRA_INTERNALS__.invoke('plugin:test|length', new Uint8Array(1 << 20))"), 1 << 20);
  // Headers set by the page pass through, except that Content-Type becomes application/json,
  // Kivra-Callback does not keep the page's value and an invoke-key header is added; names are
  // lowercased because header case may vary.
  auto headers = eval(R"(window.__KIVRA_INTERNALS__.invoke('plugin:test|headers', {}, { headers: {
      'X-Extra': 'yes', 'Kivra-Callback': '1', 'Content-Type': 'text/html' } })
      .then((h) => Object.fromEntries(Object.entries(h).map(([k, v]) => [k.toLowerCase(), v]))))");
  EXPECT_EQ(headers["x-extra"], "yes");
  EXPECT_EQ(headers["content-type"], "application/json");
  EXPECT_NE(headers["kivra-callback"], "1");
  EXPECT_EQ(headers.contains("kivra-invoke-key"), true);
}

TEST_F(Bridge, RawBytesArriveAsArrayBufferOnTheProtocolPath) {
  open(dev_url("index.html"));
  // On the protocol path raw bytes resolve as an ArrayBuffer, while on the message path below they
  // arrive as a plain array.
  auto result = eval(R"(window.__KIVRA_INTERNALS__.invoke('plugin:test|bytes', { size: 5 })
      .then((r) => ({ buffer: r instanceof ArrayBuffer, values: Array.from(new Uint8Array(r)) })))");
  EXPECT_EQ(result, Json::parse(R"({"buffer":true,"values":[0,1,2,3,4]})"));
}

TEST_F(Bridge, BlockedProtocolSwitchesTheDocumentToMessages) {
  // csp.html blocks the IPC host, so the first invocation fails over to postMessage and still
  // resolves.
  open(dev_url("csp.html"));
  EXPECT_EQ(eval("window.__KIVRA_INTERNALS__.invoke('plugin:app|version')"), "0.1.0");
  EXPECT_TRUE(console_has(kFallbackWarning));
  auto result = eval(R"((async () => {
    const i = window.__KIVRA_INTERNALS__;
    const bytes = await i.invoke('plugin:test|bytes', { size: 3 });
    const failed = await i.invoke('plugin:test|fail').catch((e) => e);
    const version = await i.invoke('plugin:app|version');
    return { isArray: Array.isArray(bytes), bytes, failed, version, left: i.callbacks.size };
  })())");
  EXPECT_EQ(result, Json::parse(
                        R"({"isArray":true,"bytes":[0,1,2],"failed":{"code":7,"text":"broken"},"version":"0.1.0","left":0})"));
  int warnings = 0;
  for (const auto& line : console()) warnings += line.find(kFallbackWarning) != std::string::npos;
  EXPECT_EQ(warnings, 1);  // later invocations go straight to the message path
}

TEST_F(Bridge, ChannelStreamsWithIndexesAndFetchesLargeBodies) {
  open(dev_url("index.html"));
  // A channel is named by __CHANNEL__: and a callback id; the stream sends count messages, one
  // large message and an end marker, five in all, each with an index.
  eval(R"((() => {
    const i = window.__KIVRA_INTERNALS__;
    window.__messages = [];
    const id = i.transformCallback((m) => window.__messages.push(m));
    return i.invoke('plugin:test|stream', { channel: '__CHANNEL__:' + id, count: 3, large: 9000 });
  })())");
  ASSERT_TRUE(wait_for("window.__messages.length === 5")) << eval("JSON.stringify(window.__messages)").dump();
  // Messages may arrive out of order, so data messages are sorted by index; the large one at index
  // 3 must arrive as a 9000-character string.
  auto result = eval(R"((() => {
    const m = window.__messages;
    const end = m.find((x) => x.end);
    const data = m.filter((x) => !x.end).sort((a, b) => a.index - b.index);
    return { end, indexes: data.map((x) => x.index), first: data[0].message,
             large: typeof data[3].message === 'string' ? data[3].message.length : -1 };
  })())");
  EXPECT_EQ(result["end"], Json::parse(R"({"end":true,"index":4})"));
  EXPECT_EQ(result["indexes"], Json::parse("[0,1,2,3]"));
  EXPECT_EQ(result["first"], Json::parse(R"({"n":0})"));
  EXPECT_EQ(result["large"], 9000);
  // Once the page has fetched the large body, the shell's channel store holds nothing.
  EXPECT_EQ(shell->channel_data->size(), 0u);  // collected
}

TEST_F(Bridge, PageDefinedBridgeObjectIsIgnored) {
  open(dev_url("own-bridge.html"));
  // The page's own bridge object leaves no mark: its mine flag is absent, the page recorded two
  // TypeErrors, and the shell's invoke is still a function.
  auto result = eval(R"(({ mine: window.__KIVRA_INTERNALS__.mine === true, isKivra: window.isKivra,
      errors: window.pageErrors, invoke: typeof window.__KIVRA_INTERNALS__.invoke }))");
  EXPECT_EQ(result, Json::parse(R"({"mine":false,"isKivra":true,"errors":["TypeError","TypeError"],"invoke":"function"})"));
  EXPECT_EQ(eval("window.__KIVRA_INTERNALS__.invoke('plugin:app|version')"), "0.1.0");
}

TEST_F(Bridge, GarbageAndForeignKeysOnTheMessagePortAreHarmless) {
  open(dev_url("index.html"));
  // A message that is not JSON is logged as a JSON error on the console and otherwise ignored.
  eval("window.ipc.postMessage('garbage')");
  ASSERT_TRUE(wait_for("true"));
  settle();
  EXPECT_TRUE(console_has("error: JSON error: ")) << ::testing::PrintToString(console());
  const auto lines = console().size();
  // A well-formed message with another invoke key gets no answer and adds no console line, and
  // invoking normally afterwards still works.
  eval(R"((() => {
    window.__answered = false;
    const i = window.__KIVRA_INTERNALS__;
    const cb = i.transformCallback(() => { window.__answered = true; });
    window.ipc.postMessage(JSON.stringify({ cmd: 'plugin:app|version', callback: cb, error: cb, payload: {},
                                            __KIVRA_INVOKE_KEY__: 'not-the-key-of-this-run' }));
  })())");
  settle();
  EXPECT_EQ(eval("window.__answered"), false);
  EXPECT_EQ(console().size(), lines);
  EXPECT_EQ(eval("window.__KIVRA_INTERNALS__.invoke('plugin:app|version')"), "0.1.0");
}

TEST_F(Bridge, ReloadWithCallsInFlight) {
  open(dev_url("csp.html"));
  eval("window.__KIVRA_INTERNALS__.invoke('plugin:app|version')");  // now on the message path
  // The 800 ms sleep is still running at reload, so its late answer finds no callback in the new
  // document and is only logged; settling for 1500 ms covers the sleep.
  eval("window.__KIVRA_INTERNALS__.invoke('plugin:test|sleep', { ms: 800 }); true");
  reload();
  ASSERT_TRUE(wait_for("true"));
  settle(std::chrono::milliseconds(1500));
  EXPECT_TRUE(console_has("Couldn't find callback id")) << ::testing::PrintToString(console());
  EXPECT_EQ(eval("window.__KIVRA_INTERNALS__.invoke('plugin:app|version')"), "0.1.0");
}

TEST_F(Bridge, ForeignOriginIsRefusedButMayCollectChannelData) {
  open(dev_url("index.html"));
  // After moving to another origin, commands are refused by the ACL, yet a channel fetch by id
  // still returns the stored value.
  navigate(foreign_url("index.html"));
  EXPECT_EQ(eval(settled("'plugin:app|version'")), Json({{"err", "Command plugin:app|version not allowed by ACL"}}));
  const auto id = shell->channel_data->store(Json{{"stored", true}});
  EXPECT_EQ(eval(settled("'plugin:__KIVRA_CHANNEL__|fetch', null, { headers: { 'Kivra-Channel-Id': '" +
                         std::to_string(id) + "' } }")),
            Json::parse(R"({"ok":{"stored":true}})"));
}

TEST_F(Bridge, TheShellDecidesTopLevelNavigations) {
  std::vector<std::string> asked;
  // Every top-level navigation is put to this hook; returning false for csp.html keeps the page
  // where it was.
  allow_navigation = [&asked](const std::string& url) {
    asked.push_back(url);
    return url.find("csp.html") == std::string::npos;
  };
  open(dev_url("index.html"));
  eval("location.href = '/csp.html'");
  settle(std::chrono::milliseconds(800));
  EXPECT_EQ(eval("location.pathname"), "/index.html");
  navigate(dev_url("own-bridge.html"));
  // The hook saw the first open, the refused csp.html and the later navigation, in that order.
  EXPECT_EQ(asked, (std::vector<std::string>{dev_url("index.html"), dev_url("csp.html"), dev_url("own-bridge.html")}));
  // Sub-resources and the pseudo hosts are not navigations.
  EXPECT_EQ(eval("window.__KIVRA_INTERNALS__.invoke('plugin:app|version')"), "0.1.0");
  // The invoke went to the IPC host and never reached the hook.
  EXPECT_EQ(asked.size(), 3u);
}

}  // namespace
}  // namespace orvel::testing
