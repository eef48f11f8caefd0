// Authorization and dispatch as the page sees them: which address from which
// origin and window reaches its command, and the texts of every refusal.
#include <gtest/gtest.h>

#include "bridge_fixture.hpp"

namespace orvel::testing {
namespace {

// One expected reply: `ok` selects the kivra-response header value, and `expected` is the exact
// body text.
struct Case {
  std::string command;
  std::string origin;
  std::string expected;  // JSON text of the reply body
  bool ok;
};

// Checks that exactly one answer arrived, that its header matches `ok`, and that its body matches.
// The trace names the case that failed.
void expect_reply(const std::shared_ptr<CapturedAnswer>& answer, const Case& c) {
  SCOPED_TRACE(c.command + " from " + c.origin);
  ASSERT_EQ(answer->answers, 1);
  EXPECT_EQ(*answer->header("kivra-response"), c.ok ? "ok" : "error");
  EXPECT_EQ(answer->body_text(), c.expected);
}

using DispatchTest = BridgeTest;

// The real access table grants window|title to the production origin, where an explicit :443 still
// matches. Another host, another port or https on the development port are refused. A command the
// table doesn't grant is refused by the ACL even if it doesn't exist. Only an unknown plugin name
// or an unknown plain command from the local origin reach "not found"; the same plain command from
// another origin is refused first.
TEST_F(DispatchTest, AddressesAndOrigins) {
  const std::string local = kLocalOrigin, production = kProductionOrigin, other = "https://other.example";
  const std::vector<Case> cases = {
      {"plugin:window|title", local, "\"title of main\"", true},
      {"plugin:window|title", production, "\"title of main\"", true},
      {"plugin:window|title", production + ":443", "\"title of main\"", true},
      {"plugin:window|title", other, "\"Command plugin:window|title not allowed by ACL\"", false},
      {"plugin:window|title", "http://localhost:3001", "\"Command plugin:window|title not allowed by ACL\"", false},
      {"plugin:window|title", "https://localhost:3000", "\"Command plugin:window|title not allowed by ACL\"", false},
      // Granted by the development pattern, or local as the application URL.
      {"plugin:window|title", "http://localhost:3000", "\"title of main\"", true},
      {"plugin:window|title", "https://kivra.localhost:8443", "\"title of main\"", true},
      {"plugin:window|set_title", local, "\"Command plugin:window|set_title not allowed by ACL\"", false},
      {"plugin:window|nonexistent", local, "\"Command plugin:window|nonexistent not allowed by ACL\"", false},
      {"plugin:window", local, "\"Command plugin:window not allowed by ACL\"", false},
      {"plugin:window|title|x", local, "\"Command plugin:window|title|x not allowed by ACL\"", false},
      {"plugin:tray|new", local, "\"plugin tray not found\"", false},
      {"greet", local, "\"Command greet not found\"", false},
      {"greet", other, "\"Command greet not allowed by ACL\"", false},
      // The channel data command is dispatched from anywhere.
      {"plugin:__KIVRA_CHANNEL__|fetch", other, "\"missing channel id header\"", false},
      {"plugin:__KIVRA_CHANNEL__|fetch", local, "\"missing channel id header\"", false},
  };
  // Every case sends an empty object as arguments and waits for its answer.
  for (const auto& c : cases) expect_reply(call(c.command, Json::object(), c.origin), c);
}

// The grant depends on the calling webview's window: a webview in window "other" is refused
// window|title even from the local origin, while the channel fetch command is still dispatched.
TEST_F(DispatchTest, WindowOfTheCallingWebView) {
  t.open_webview("side", "other");
  // The second argument of send picks the webview the request comes through.
  auto title = t.send(TestShell::ipc_request("plugin:window|title"), "side");
  auto fetch = t.send(TestShell::ipc_request("plugin:__KIVRA_CHANNEL__|fetch"), "side");
  t.pump();
  expect_reply(title, {"plugin:window|title", "window other", "\"Command plugin:window|title not allowed by ACL\"", false});
  expect_reply(fetch, {"fetch", "window other", "\"missing channel id header\"", false});
}

// Arguments are read only for an allowed command, so each row gets its own argument error. An
// extra key is ignored and the call succeeds. An ungranted command with a well-formed body gets
// the ACL refusal.
TEST_F(DispatchTest, ArgumentsAreReadOnlyAfterAuthorization) {
  // Here the second column is the JSON body; every call comes from a local page.
  const std::vector<Case> cases = {
      {"plugin:path|join", "{}", "\"invalid args `paths` for command `join`: command join missing required key paths\"", false},
      {"plugin:path|join", R"({"paths":"x"})",
       "\"invalid args `paths` for command `join`: invalid type: string \\\"x\\\", expected a sequence\"", false},
      {"plugin:path|join", R"({"paths":["a",2]})",
       "\"invalid args `paths` for command `join`: invalid type: integer `2`, expected a string\"", false},
      {"plugin:image|rgba", R"({"size":-1})",
       "\"invalid args `size` for command `rgba`: invalid value: integer `-1`, expected u32\"", false},
      {"plugin:path|join", R"({"paths":["a","b"],"extra":1})", "2", true},
      {"plugin:path|set_nothing", "{}", "\"Command plugin:path|set_nothing not allowed by ACL\"", false},
  };
  for (const auto& c : cases) {
    // In these rows the origin column holds the request body.
    const std::string& body = c.origin;
    // Only sync commands appear here, so a single pump is enough for each answer.
    auto answer = t.invoke(c.command, body);
    t.pump();
    expect_reply(answer, c);
  }
}

// A second set named "app" is added after the fixture's set. Lookup stops at the first set of that
// name, so version still answers "0.1.0" and the shadow's own command is never found.
TEST_F(DispatchTest, SetsAreSearchedInRegistrationOrder) {
  auto& shadow = t.shell.command_sets->add("app");
  shadow.sync("version", {}, [](commands::Call&) -> Outcome { return Json("shadow"); });
  shadow.sync("name", {}, [](commands::Call&) -> Outcome { return Json("shadow"); });
  EXPECT_EQ(call("plugin:app|version")->body_text(), "\"0.1.0\"");
  // The first set of the name answers, even when only a later one has the command.
  EXPECT_EQ(call("plugin:app|name")->body_text(), "\"Command name not found\"");
}

// 200 async calls with distinct labels run at once; each answer must come exactly once and carry
// its own label, so answers are never swapped or repeated.
TEST_F(DispatchTest, ManyAsyncCallsAnswerOnceEach) {
  std::vector<std::shared_ptr<CapturedAnswer>> answers;
  for (int i = 0; i < 200; ++i) {
    answers.push_back(t.invoke("plugin:window|title", "{\"label\":\"w" + std::to_string(i) + "\"}"));
  }
  // pump_until returns false if the answers never all arrive, which fails the assertion instead of
  // hanging.
  ASSERT_TRUE(t.pump_until([&] {
    return std::all_of(answers.begin(), answers.end(), [](auto& a) { return a->answered(); });
  }));
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(answers[i]->answers, 1);
    EXPECT_EQ(answers[i]->body_text(), "\"title of w" + std::to_string(i) + "\"");
  }
}

}  // namespace
}  // namespace orvel::testing
