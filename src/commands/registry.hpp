#pragma once
// The command sets of this shell, in the order they were registered; the
// first set of a name wins when two share one.
#include <memory>
#include <string_view>
#include <vector>

#include "commands/command_set.hpp"

namespace orvel::commands {

class Registry {
 public:
  void add(std::unique_ptr<CommandSet> set);
  // Creates an empty set of that name, to be filled by the caller.
  CommandSet& add(std::string name);
  const CommandSet* find(std::string_view name) const;
  const std::vector<std::unique_ptr<CommandSet>>& sets() const { return sets_; }

 private:
  std::vector<std::unique_ptr<CommandSet>> sets_;
};

}  // namespace orvel::commands
