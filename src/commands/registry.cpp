/*
 * Holds the registered command sets and finds them by name.
 */
#include "commands/registry.hpp"

namespace orvel::commands {

void Registry::add(std::unique_ptr<CommandSet> set) { sets_.push_back(std::move(set)); }

CommandSet& Registry::add(std::string name) {
  sets_.push_back(std::make_unique<CommandSet>(std::move(name)));
  return *sets_.back();
}

// Searches linearly, so the earliest registered set of a name wins. Returns nullptr when no set
// has that name.
const CommandSet* Registry::find(std::string_view name) const {
  for (const auto& set : sets_) {
    if (set->name() == name) return set.get();
  }
  return nullptr;
}

}  // namespace orvel::commands
