/*
 * Drives the event command set end to end through a test shell. Each test sends a command such as
 * listen, emit or unlisten with a JSON payload on the protocol path. It then pumps the shell until
 * the answer arrives and checks the response kind header and the body. The fixture attaches an
 * event bus to the shell and registers the event command set before any call, using the access
 * table built once from the application context. Tests that check delivery inspect the scripts the
 * shell recorded after a pump.
 */
#include <gtest/gtest.h>

#include "app/context.hpp"
#include "commands/event_commands.hpp"
#include "events/event_bus.hpp"
#include "events/shell_event_bus.hpp"
#include "support/test_shell.hpp"

namespace orvel::testing {
namespace {

// The real capability, the real event set, and a second web view.
class EventCommands : public ::testing::Test {
 protected:
  static std::shared_ptr<const acl::AccessTable> table() {
    // The context is built once per process and shared by every test; if building fails, TestShell
    // receives a null table.
    static auto context = app::build_context();
    return context ? context->access_table : nullptr;
  }

  EventCommands() : t(table()) {
    // The bus is attached before the command set is registered, and the commands under test work
    // on this bus.
    t.shell.events = events::make_event_bus(t.shell);
    t.shell.command_sets->add(commands::make_event_command_set());
  }

  // Invokes on the protocol path and waits for the answer.
  std::pair<std::string, std::string> call(const std::string& command, const Json& payload) {
    auto answer = t.invoke(command, payload.dump());
    // A timeout is reported as a failure tagged with the command, but the call still returns
    // whatever the answer holds.
    EXPECT_TRUE(t.pump_until([&] { return answer->answered(); })) << command;
    // A missing Kivra-Response header becomes an empty kind, so a comparison with "ok" or "error"
    // fails instead of dereferencing null.
    const auto* kind = answer->header("Kivra-Response");
    return {kind ? *kind : "", answer->body_text()};
  }

  TestShell t;
};

TEST_F(EventCommands, ListenReturnsConsecutiveIdsAndEvaluatesInTheCaller) {
  const Json target = {{"kind", "Window"}, {"label", "main"}};
  auto first = call("plugin:event|listen", {{"event", "my-event"}, {"target", target}, {"handler", 9}});
  auto second = call("plugin:event|listen", {{"event", "my-event"}, {"target", target}, {"handler", 10}});
  ASSERT_EQ(first.first, "ok") << first.second;
  // Ids come back as decimal text in the body; the second listen must get exactly the first id
  // plus one, for example 4 then 5.
  EXPECT_EQ(std::stoul(second.second), std::stoul(first.second) + 1);
  // The pump flushes pending page evaluations: each listen adds one script, and the first one
  // carries the caller's handler number 9.
  t.pump();
  ASSERT_EQ(t.scripts().size(), 2u);
  EXPECT_NE(t.scripts()[0].find("handlerId: 9"), std::string::npos);
}

TEST_F(EventCommands, EmitWithoutPayloadDeliversNull) {
  auto id = call("plugin:event|listen", {{"event", "e"}, {"target", {{"kind", "App"}}}, {"handler", 1}});
  ASSERT_EQ(id.first, "ok") << id.second;
  t.pump();
  // Clearing the listen script leaves only the emit's delivery script to check.
  t.scripts().clear();
  auto emitted = call("plugin:event|emit", {{"event", "e"}});
  EXPECT_EQ(emitted, std::make_pair(std::string("ok"), std::string("null")));
  t.pump();
  ASSERT_EQ(t.scripts().size(), 1u);
  // The expected text is built with delivery_script itself, from the event name, the payload text
  // null and a one-element list holding the id parsed from the listen answer.
  EXPECT_EQ(t.scripts()[0], events::delivery_script("e", "null", {static_cast<std::uint32_t>(std::stoul(id.second))}));
}

TEST_F(EventCommands, InvalidNamesAreRefusedByAllFourCommands) {
  const Json target = {{"kind", "Any"}};
  // Each command gets a name with a space or a dot; the error names both the field and the
  // command, so the expected text differs per entry.
  const std::pair<std::string, Json> calls[] = {
      {"listen", {{"event", "a b"}, {"target", target}, {"handler", 1}}},
      {"unlisten", {{"event", "a.b"}, {"eventId", 1}}},
      {"emit", {{"event", "a b"}}},
      {"emit_to", {{"target", target}, {"event", "a.b"}}},
  };
  for (const auto& [command, payload] : calls) {
    auto [kind, body] = call("plugin:event|" + command, payload);
    EXPECT_EQ(kind, "error");
    EXPECT_EQ(body, Json("invalid args `event` for command `" + command +
                         "`: Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.")
                        .dump());
  }
  t.pump();
  // Refused listens register nothing, so no script reaches the page.
  EXPECT_TRUE(t.scripts().empty());
}

TEST_F(EventCommands, BadTargetIsAnArgumentError) {
  auto [kind, body] = call("plugin:event|emit_to", {{"target", {{"kind", "Window"}}}, {"event", "e"}});
  EXPECT_EQ(kind, "error");
  // A Window target without a label fails while the arguments are read, before anything is
  // emitted.
  EXPECT_EQ(body, Json("invalid args `target` for command `emit_to`: missing field `label`").dump());
}

TEST_F(EventCommands, UnlistenIsNullEvenForUnknownIds) {
  // Unlisten answers null whether or not the id was ever registered.
  EXPECT_EQ(call("plugin:event|unlisten", {{"event", "e"}, {"eventId", 12345}}),
            std::make_pair(std::string("ok"), std::string("null")));
}

}  // namespace
}  // namespace orvel::testing
