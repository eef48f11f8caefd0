/*
 * Holds the non-template parts of a call and a command set: argument lookup, the outer argument
 * error text, and the run step that turns unknown commands and thrown exceptions into error
 * replies.
 */
#include "commands/command_set.hpp"

#include <exception>

namespace orvel::commands {

Error Call::outer(std::string_view key, const std::string& inner) const {
  return fail("invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + inner);
}

const Json* Call::find(std::string_view key) const {
  const auto* json = std::get_if<Json>(&body_);
  // A bytes body or a non-object JSON body has no keys, so every key reads as missing here.
  if (!json || !json->is_object()) return nullptr;
  auto it = json->find(key);
  return it == json->end() ? nullptr : &*it;
}

std::optional<Mode> CommandSet::mode(std::string_view command) const {
  auto it = commands_.find(command);
  if (it == commands_.end()) return std::nullopt;
  return it->second.mode;
}

void CommandSet::add(std::string command, Mode mode, Handler handler) {
  // Registering the same name twice replaces the earlier entry.
  commands_[std::move(command)] = Entry{mode, std::move(handler)};
}

Outcome CommandSet::run(Call& call) const {
  auto it = commands_.find(call.command());
  if (it == commands_.end()) return fail("Command " + call.command() + " not found");
  try {
    return it->second.handler(call);
  } catch (const std::exception& ex) {
    return fail(std::string("command failed: ") + ex.what());
  } catch (...) {
    return fail("command failed");
  }
}

}  // namespace orvel::commands
