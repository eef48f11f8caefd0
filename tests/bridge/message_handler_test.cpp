// The posted-message path: reading the message, and the replies evaluated in
// the page with their response-channel and parse-form rules.
#include <gtest/gtest.h>

#include "bridge/channel_store.hpp"
#include "bridge_fixture.hpp"

namespace orvel::testing {
namespace {

const std::string kRun = "window.__KIVRA_INTERNALS__.runCallback(";

class MessagePathTest : public BridgeTest {
 protected:
  // Posts `command` and returns the one script the reply evaluated.
  std::string reply_to(const std::string& command, const Json& payload, bool protocol_blocked = true) {
    t.scripts().clear();
    t.post(TestShell::ipc_message(command, payload, protocol_blocked));
    t.pump_until([&] { return !t.scripts().empty(); });
    EXPECT_EQ(t.scripts().size(), 1u);
    return t.scripts().empty() ? "" : t.scripts().back();
  }
};

TEST_F(MessagePathTest, UnreadableMessagesGoToTheConsole) {
  Json good = Json::parse(TestShell::ipc_message("plugin:app|version"));
  struct Row {
    const char* name;
    std::string text;
    std::string expected;  // the whole script, or empty to check the prefix only
  };
  auto without = [&](const char* field) {
    Json m = good;
    m.erase(field);
    return m.dump();
  };
  auto with = [&](const char* field, Json value) {
    Json m = good;
    m[field] = std::move(value);
    return m.dump();
  };
  const std::vector<Row> rows = {
      {"missing payload", without("payload"), "console.error(\"JSON error: missing field `payload`\")"},
      {"missing cmd", without("cmd"), "console.error(\"JSON error: missing field `cmd`\")"},
      {"missing key", without("__KIVRA_INVOKE_KEY__"),
       "console.error(\"JSON error: missing field `__KIVRA_INVOKE_KEY__`\")"},
      {"callback of the wrong type", with("callback", "x"),
       "console.error(\"JSON error: invalid type: string \\\"x\\\", expected u32\")"},
      {"callback out of range", with("error", -1),
       "console.error(\"JSON error: invalid value: integer `-1`, expected u32\")"},
      {"headers not strings", with("options", {{"headers", {{"a", 1}}}}),
       "console.error(\"JSON error: invalid type: integer `1`, expected a string\")"},
      {"not JSON", "{\"cmd\":", ""},
      {"not an object", "[1,2]", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    t.scripts().clear();
    t.post(row.text);
    t.pump();
    ASSERT_EQ(t.scripts().size(), 1u);
    if (!row.expected.empty()) EXPECT_EQ(t.scripts()[0], row.expected);
    EXPECT_EQ(t.scripts()[0].rfind("console.error(\"JSON error: ", 0), 0u) << t.scripts()[0];
  }
}

TEST_F(MessagePathTest, OptionalMembersAndUnknownOnes) {
  Json message = Json::parse(TestShell::ipc_message("plugin:app|version"));
  message.erase("options");
  message["somethingNew"] = true;
  t.post(message.dump());
  t.pump();
  ASSERT_EQ(t.scripts().size(), 1u);
  EXPECT_EQ(t.scripts()[0], kRun + "1, \"0.1.0\")");

  message["options"] = nullptr;
  t.post(message.dump());
  t.pump();
  EXPECT_EQ(t.scripts().back(), kRun + "1, \"0.1.0\")");
}

TEST_F(MessagePathTest, WrongKeyIsSilentInThePage) {
  Json message = Json::parse(TestShell::ipc_message("plugin:app|version"));
  message["__KIVRA_INVOKE_KEY__"] = "wrong";
  t.post(message.dump());
  t.pump();
  EXPECT_TRUE(t.scripts().empty());
  EXPECT_NE(diagnostics.str().find("\"wrong\""), std::string::npos);
}

TEST_F(MessagePathTest, EvaluatedReplyForms) {
  // Protocol path blocked: every reply is a callback call script.
  EXPECT_EQ(reply_to("plugin:app|version", Json::object()), kRun + "1, \"0.1.0\")");
  EXPECT_EQ(reply_to("plugin:window|set_title", Json::object()),
            kRun + "2, \"Command plugin:window|set_title not allowed by ACL\")");
  EXPECT_EQ(reply_to("plugin:image|rgba", {{"size", 3}}), kRun + "1, [7,7,7])");

  // A 20000-byte array is read by JSON.parse; a 20000-byte string is written as it is.
  Json array = Json::array();
  while (to_json_text(array).size() < 20000) array.push_back("it's a \\ test");
  std::string array_text = to_json_text(array);
  std::string escaped;
  for (char c : array_text) {
    if (c == '\\' || c == '\'') escaped += '\\';
    escaped += c;
  }
  EXPECT_EQ(reply_to("plugin:path|resolve", {{"value", array}}), kRun + "1, JSON.parse('" + escaped + "'))");

  Json string = std::string(19998, 's');
  ASSERT_EQ(to_json_text(string).size(), 20000u);
  EXPECT_EQ(reply_to("plugin:path|resolve", {{"value", string}}), kRun + "1, " + to_json_text(string) + ")");

  // Errors take the parse form by the same rule.
  auto& set = t.shell.command_sets->add("resources");
  set.sync("close", {}, [&](commands::Call&) -> Outcome { return Outcome::failure(array); });
  EXPECT_EQ(reply_to("plugin:resources|close", Json::object()), kRun + "2, JSON.parse('" + escaped + "'))");
}

TEST_F(MessagePathTest, ResponseChannelWhenThePageAllowsIt) {
  // Objects and arrays go over the response channel; other JSON does not.
  EXPECT_EQ(reply_to("plugin:path|resolve", {{"value", {{"a", 1}}}}, false), kRun + "1, {\"a\":1})");
  EXPECT_EQ(reply_to("plugin:app|version", Json::object(), false), kRun + "1, \"0.1.0\")");
  EXPECT_EQ(reply_to("plugin:image|rgba", {{"size", 2}}, false), kRun + "1, new Uint8Array([7,7]).buffer)");

  // Past the thresholds the body is stored and the page fetches it.
  std::string fetch = "window.__KIVRA_INTERNALS__.invoke('plugin:__KIVRA_CHANNEL__|fetch', null, { headers: { "
                      "'Kivra-Channel-Id': '0' } }).then((response) => " + kRun + "1, response)).catch(console.error)";
  EXPECT_EQ(reply_to("plugin:image|rgba", {{"size", 1024}}, false), fetch);
  EXPECT_EQ(t.shell.channel_data->size(), 1u);

  // The channel data command never replies over a response channel: the
  // stored bytes come back as numbers.
  Json fetch_message = Json::parse(TestShell::ipc_message("plugin:__KIVRA_CHANNEL__|fetch", nullptr, false));
  fetch_message["options"]["headers"] = {{"Kivra-Channel-Id", "0"}};
  t.scripts().clear();
  t.post(fetch_message.dump(), "https://elsewhere.test/page");
  t.pump();
  ASSERT_EQ(t.scripts().size(), 1u);
  EXPECT_EQ(t.scripts()[0].substr(0, kRun.size() + 7), kRun + "1, [7,7");
  EXPECT_EQ(t.shell.channel_data->size(), 0u);
}

}  // namespace
}  // namespace orvel::testing
