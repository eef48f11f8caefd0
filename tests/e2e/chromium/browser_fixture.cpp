/*
 * Builds, for each end-to-end test, a shell wired like the real program and hosts it in a Chromium
 * web view. Suite-wide statics are created once in SetUpTestSuite and freed in reverse order: a
 * manually pumped main thread, two loopback page servers and the Chromium engine. SetUp then
 * assembles a fresh Shell with the real command sets, a test set and a recording window set, under
 * a capability widened to grant the test commands. open() creates the web view and routes
 * ipc-scheme requests and posted messages to one IpcEndpoint. evaluate(), command() and wait_for()
 * pump the main thread until a callback result arrives or a limit passes, so they only work after
 * open().
 */
#include "browser_fixture.hpp"

#include <thread>

#include "app/context.hpp"
#include "app/invoke_key.hpp"
#include "bridge/channel.hpp"
#include "bridge/channel_arg.hpp"
#include "bridge/ipc_endpoint.hpp"
#include "bridge/script_list.hpp"
#include "bridge/script_render.hpp"
#include "bridge/webviews.hpp"
#include "commands/app_commands.hpp"
#include "commands/event_commands.hpp"
#include "commands/path_commands.hpp"
#include "commands/registry.hpp"
#include "events/event_bus.hpp"
#include "events/shell_event_bus.hpp"
#include "host/webview_setup.hpp"

namespace orvel::testing {
namespace {

using namespace std::chrono_literals;

// Commands the tests need beyond the application's: byte answers, error
// values, channel streams, echoes of what arrived.
std::unique_ptr<commands::CommandSet> test_commands() {
  using commands::Call;
  // Handlers here are registered in the set named "test", matching the plugin:test|<name> keys
  // that capability() grants.
  auto set = std::make_unique<commands::CommandSet>("test");
  set->sync("bytes", {"size"}, [](Call&, std::uint32_t size) -> Outcome {
    Bytes bytes(size);
    // Byte i holds i mod 256, so size 300 gives 0..255 and then 0..43; size 0 gives an empty
    // answer.
    for (std::uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i % 256);
    return bytes;
  });
  // Answers a failure whose value is this JSON object, so tests can check how error values reach
  // the page.
  set->sync("fail", {}, [](Call&) -> Outcome { return Outcome::failure(Json{{"code", 7}, {"text", "broken"}}); });
  set->sync("echo", {}, [](Call& call) -> Outcome {
    // A JSON body comes back unchanged; otherwise the body is read as raw bytes and returned as
    // {"bytes": [...]} with one number per byte.
    if (const auto* json = std::get_if<Json>(&call.body())) return *json;
    Json numbers = Json::array();
    for (auto b : std::get<Bytes>(call.body())) numbers.push_back(b);
    return Json{{"bytes", numbers}};
  });
  set->sync("length", {}, [](Call& call) -> Outcome {
    const auto* bytes = std::get_if<Bytes>(&call.body());
    // Only a raw byte body is counted; a JSON body reports 0.
    return Json(bytes ? bytes->size() : 0);
  });
  set->sync("headers", {}, [](Call& call) -> Outcome {
    Json headers = Json::object();
    // A header name that appears twice keeps its last value.
    for (const auto& [name, value] : call.headers().entries) headers[name] = value;
    return headers;
  });
  // Holds the call for `ms` milliseconds before answering "slept", so tests can keep an invocation
  // pending.
  set->async("sleep", {"ms"}, [](Call&, std::uint32_t ms) -> Outcome {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return Json("slept");
  });
  set->async("stream", {"channel", "count", "large"},
             [](Call&, bridge::Channel channel, std::uint32_t count, std::uint32_t large) -> Outcome {
               // Sends {"n": i} for i = 0..count-1, then one string of `large` 'x' characters when
               // large is above 0; the return value is null, so the data arrives only through the
               // channel.
               for (std::uint32_t i = 0; i < count; ++i) channel.send(Json{{"n", i}});
               if (large > 0) channel.send(Json(std::string(large, 'x')));
               return Json(nullptr);
             });
  return set;
}

// The stand-in for the window set: the drag-region script and a record of
// what the page asked for.
std::unique_ptr<commands::CommandSet> window_commands(std::shared_ptr<WindowCalls> calls) {
  auto set = std::make_unique<commands::CommandSet>("window");
  for (const char* name : {"start_dragging", "internal_toggle_maximize"}) {
    // Each lambda keeps its own copy of the name and shares `calls` with the fixture, so tests
    // read the same record under the same mutex.
    set->sync(name, {}, [calls, name = std::string(name)](commands::Call&) -> Outcome {
      std::lock_guard guard(calls->lock);
      calls->commands.push_back(name);
      return Json(nullptr);
    });
  }
  // Pages get the drag-region script through this set; the drag tests count its requests as these
  // two commands.
  set->set_page_script(bridge::drag_region_script());
  return set;
}

// The application's capability, with the test commands granted wherever
// `plugin:app|version` is.
std::shared_ptr<const acl::AccessTable> capability(const acl::AccessTable& real) {
  auto table = std::make_shared<acl::AccessTable>();
  // The real allow, deny and app tables are copied, so the application's own rules stay in force.
  table->allowed = real.allowed;
  table->denied = real.denied;
  table->app_acl = real.app_acl;
  // The real table must hold this key; each test command is given a copy of its rule.
  const auto& model = real.allowed.at("plugin:app|version");
  for (const char* name : {"bytes", "fail", "echo", "length", "headers", "sleep", "stream"}) {
    table->allowed[std::string("plugin:test|") + name] = model;
  }
  return table;
}

}  // namespace

ManualMainThread* BrowserTest::main_thread = nullptr;
host::chromium::ChromiumEngine* BrowserTest::engine = nullptr;
PageServer* BrowserTest::dev_server = nullptr;
PageServer* BrowserTest::foreign_server = nullptr;

void BrowserTest::SetUpTestSuite() {
  main_thread = new ManualMainThread();
  // The dev server takes the fixed port 3000 that dev_url() builds on; the foreign server takes
  // any free port, which foreign_url() reads back.
  dev_server = new PageServer(ORVEL_TEST_PAGES_DIR, 3000);
  foreign_server = new PageServer(ORVEL_TEST_PAGES_DIR, 0);
  host::chromium::ChromiumEngine::Options options;
  // The configured Chromium path is used only when it is non-empty and holds no "NOTFOUND" marker;
  // otherwise the engine keeps its default.
  if (std::string(ORVEL_CHROMIUM_BINARY).size() > 0 && std::string(ORVEL_CHROMIUM_BINARY).find("NOTFOUND") == std::string::npos) {
    options.executable = ORVEL_CHROMIUM_BINARY;
  }
  // The engine is given the main thread, so it is created after it.
  engine = new host::chromium::ChromiumEngine(*main_thread, options);
}

void BrowserTest::TearDownTestSuite() {
  // Freed in reverse order of creation: the engine goes before the main thread it was given.
  delete engine;
  delete foreign_server;
  delete dev_server;
  delete main_thread;
}

std::string BrowserTest::foreign_url(const std::string& page) {
  return "http://127.0.0.1:" + std::to_string(foreign_server->port()) + "/" + page;
}

void BrowserTest::SetUp() {
  // Each ASSERT returns from SetUp on failure, so later steps never run against a missing server
  // or browser.
  ASSERT_TRUE(dev_server->ok()) << dev_server->error();
  ASSERT_TRUE(foreign_server->ok()) << foreign_server->error();
  ASSERT_TRUE(engine->runtime_available()) << "no Chromium installed";
  auto started = engine->start();
  ASSERT_TRUE(started) << started.error();

  // Built once per process and reused by every test; each shell copies it and swaps in its own
  // widened access table, leaving the static context unchanged.
  static auto context = app::build_context();
  ASSERT_TRUE(context) << context.error();
  shell = std::make_unique<Shell>();
  shell->context = *context;
  shell->context.access_table = capability(*context->access_table);
  shell->main_thread = main_thread;
  shell->engine = engine;
  // Each test gets a fresh invoke key, which is rendered into the invoke script the page receives.
  auto key = app::make_invoke_key();
  ASSERT_TRUE(key) << key.error();
  shell->invoke_key = *key;
  shell->invoke_script = bridge::render_invoke_script(shell->invoke_key);
  shell->events = events::make_event_bus(*shell);
  // Built-in order: path, event, window, ..., app; then the test set.
  shell->command_sets->add(commands::make_path_commands());
  shell->command_sets->add(commands::make_event_command_set());
  shell->command_sets->add(window_commands(window_calls));
  shell->command_sets->add(commands::make_app_commands());
  // The test set is added last, after all the built-in sets.
  shell->command_sets->add(test_commands());
}

void BrowserTest::TearDown() {
  // The web view is removed from the shell's registry while both still exist. Pumping after
  // dropping the view, and again after dropping the shell, lets queued main-thread tasks finish
  // before the objects they touch go away.
  if (shell && view) shell->webviews->remove(webview_label);
  view.reset();
  page = nullptr;
  main_thread->pump();
  shell.reset();
  main_thread->pump();
}

void BrowserTest::open(const std::string& url, const std::string& window_label, const std::string& label) {
  // Stored so that TearDown removes the same label.
  webview_label = label;
  host::WebViewSettings settings;
  settings.label = label;
  settings.url = url;
  settings.schemes = {std::string(host::kAppScheme), std::string(host::kIpcScheme)};
  settings.init_scripts = bridge::build_script_list(*shell, window_label, label, false);
  auto endpoint = std::make_shared<bridge::IpcEndpoint>(*shell, label);
  const std::string origin = host::webview_origin(url, false);
  host::WebViewHandlers handlers;
  // ipc-scheme requests are logged as "<method> <url>" in ipc_methods and then passed to the
  // endpoint; every other scheme request is answered as an app-scheme resource for the page's
  // origin.
  handlers.on_scheme_request = [endpoint, origin, methods = ipc_methods](const std::string& scheme, HttpRequest request,
                                                                         HttpResponder respond) {
    if (scheme == host::kIpcScheme) {
      methods->push_back(request.method + " " + request.url);
      endpoint->handle_protocol(std::move(request), std::move(respond));
    }
    else respond(host::app_scheme_response(request, origin));
  };
  if (allow_navigation) handlers.on_navigation = allow_navigation;
  handlers.on_message = [endpoint](const std::string& text, const std::string& url) {
    endpoint->handle_message(text, url);
  };
  auto created = engine->create_webview({}, settings, std::move(handlers));
  ASSERT_TRUE(created) << created.error();
  view = std::move(*created);
  // The engine is Chromium, so the view is cast to reach console capture and protocol commands.
  page = static_cast<host::chromium::ChromiumWebView*>(view.get());
  page->on_console([this](const std::string& type, const std::string& text) {
    std::lock_guard guard(console_lock_);
    console_.push_back(type + ": " + text);
  });
  // Registers the view under its labels with a script runner, so the shell can push scripts into
  // this page.
  shell->webviews->add(label, window_label, [p = page](const std::string& script) { p->evaluate_script(script); });
  // Waits until the page is fully loaded at exactly `url`, quoted as a JS string literal; ending
  // up at any other address counts as a failed load.
  ASSERT_TRUE(wait_for("document.readyState === 'complete' && location.href === " + json_string_literal(url)))
      << "page did not load: " << url;
}

void BrowserTest::navigate(const std::string& url) {
  view->navigate(url);
  ASSERT_TRUE(wait_for("document.readyState === 'complete' && location.href === " + json_string_literal(url)));
}

void BrowserTest::reload() {
  // The marker lives only on the current document, so its absence proves that a new document
  // loaded, not that the old one still reports complete.
  eval("window.__beforeReload = true");
  ASSERT_TRUE(command("Page.reload", Json::object()));
  ASSERT_TRUE(wait_for("document.readyState === 'complete' && window.__beforeReload === undefined"));
}

Expected<Json> BrowserTest::evaluate(const std::string& expression, std::chrono::milliseconds limit) {
  // The result lives in a shared_ptr, so a callback arriving after a timeout writes into live
  // storage rather than into this returned frame.
  auto result = std::make_shared<std::optional<Expected<Json>>>();
  page->evaluate(expression, [result](Expected<Json> value) { *result = std::move(value); });
  // pump_until runs main-thread tasks, which deliver the callback, until the result is set or
  // `limit` passes.
  if (!main_thread->pump_until([&] { return result->has_value(); }, limit)) return fail("timed out: " + expression);
  return std::move(**result);
}

Json BrowserTest::eval(const std::string& expression) {
  auto value = evaluate(expression);
  // This is a non-fatal check: the test goes on, with null JSON as the value.
  EXPECT_TRUE(value) << expression << ": " << value.error();
  return value ? *value : Json();
}

bool BrowserTest::wait_for(const std::string& expression, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    // The !!( ) wrapper turns any truthy value into true. Each try may take up to 5 s, and an
    // evaluation error counts as not ready yet.
    auto value = evaluate("!!(" + expression + ")", 5s);
    if (value && value->is_boolean() && value->get<bool>()) return true;
    // Pauses 30 ms between tries while still pumping the main thread.
    settle(30ms);
  }
  return false;
}

void BrowserTest::settle(std::chrono::milliseconds time) {
  // The predicate never holds, so the pump runs for the full time.
  main_thread->pump_until([] { return false; }, time);
}

std::vector<std::string> BrowserTest::console() {
  std::lock_guard guard(console_lock_);
  // Returns a copy, so callers can scan it without holding the lock while the console callback
  // keeps appending.
  return console_;
}

bool BrowserTest::console_has(const std::string& part) {
  for (const auto& line : console()) {
    if (line.find(part) != std::string::npos) return true;
  }
  return false;
}

Expected<Json> BrowserTest::command(const std::string& method, Json params) {
  auto result = std::make_shared<std::optional<Expected<Json>>>();
  page->command(method, std::move(params), [result](Expected<Json> value) { *result = std::move(value); });
  // Uses a fixed 20 s limit; otherwise it follows the same pump-and-wait pattern as evaluate().
  if (!main_thread->pump_until([&] { return result->has_value(); }, 20s)) return fail("timed out: " + method);
  return std::move(**result);
}

}  // namespace orvel::testing
