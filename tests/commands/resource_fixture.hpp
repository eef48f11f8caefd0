#pragma once
// Runs commands of one set as the page in web view "main" of window "main".
#include <memory>
#include <string>

#include "commands/command_set.hpp"
#include "commands/resource_table.hpp"
#include "support/test_shell.hpp"

namespace orvel::testing {

class CommandRunner {
 public:
  CommandRunner() {
    if (!t.shell.resources) t.shell.resources = std::make_unique<resources::Tables>();
  }

  Outcome run(const commands::CommandSet& set, const std::string& command, const Json& args = Json::object(),
              commands::Caller caller = {"main", "main"}) {
    commands::Call call(t.shell, std::move(caller), command, args, {});
    return set.run(call);
  }

  // The error text of a failed outcome ("" when it succeeded).
  static std::string error_of(const Outcome& outcome) {
    return outcome.ok() || !outcome.json().is_string() ? "" : outcome.json().get<std::string>();
  }

  resources::Tables& tables() { return *t.shell.resources; }

  TestShell t;
};

}  // namespace orvel::testing
