// The capability grants the tray commands, but no tray set exists: a call
// passes authorization and is refused at dispatch.
#include <gtest/gtest.h>

#include "app/context.hpp"
#include "support/test_shell.hpp"

namespace {

TEST(Tray, GrantedCommandsAreRefusedAsAMissingSet) {
  auto context = orvel::app::build_context();
  ASSERT_TRUE(context.ok()) << context.error();
  orvel::testing::TestShell t(context->access_table);

  for (const char* command : {"plugin:tray|new", "plugin:tray|set_icon", "plugin:tray|get_by_id"}) {
    auto answer = t.invoke(command, R"({"options":{"id":"x","icon":[1,2,3]}})");
    ASSERT_TRUE(t.pump_until([&] { return answer->answered(); })) << command;
    ASSERT_NE(answer->header("Kivra-Response"), nullptr);
    EXPECT_EQ(*answer->header("Kivra-Response"), "error") << command;
    EXPECT_EQ(answer->body_text(), "\"plugin tray not found\"") << command;
  }
}

}  // namespace
