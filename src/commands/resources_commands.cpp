/*
 * Registers the `resources` set with one synchronous command, close, which removes an id from the
 * caller's web view table or else its window table and answers null.
 */
#include "commands/resources_commands.hpp"

#include "app/shell.hpp"
#include "commands/resource_table.hpp"

namespace orvel::commands {

std::unique_ptr<CommandSet> make_resources_commands() {
  auto set = std::make_unique<CommandSet>("resources");
  set->sync("close", {"rid"}, [](Call& call, std::uint32_t rid) -> Outcome {
    auto closed = call.shell().resources->close(call.caller().webview_label, call.caller().window_label, rid);
    if (!closed) return fail(closed.error());
    return Json(nullptr);
  });
  return set;
}

}  // namespace orvel::commands
