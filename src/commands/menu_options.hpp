#pragma once
// Building menu objects from what a page sends: creation options, and item
// payloads (an existing object as [rid, kind], or the options of a new item).
// Errors in the JSON shape are argument errors of the key being read; errors
// found while building (an unknown id, a bad accelerator, unusable icon
// pixels) are answered as they are.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/channel.hpp"
#include "commands/command_set.hpp"
#include "commands/menu_model.hpp"

namespace orvel::menu {

inline constexpr const char* kNoItemPayloadVariant =
    "data did not match any variant of untagged enum MenuItemPayloadKind";
inline constexpr const char* kNoIconVariant = "data did not match any variant of untagged enum Icon";

class Builder {
 public:
  // `key` names the argument being read; new objects report on `handler`.
  Builder(commands::Call& call, std::string key, std::optional<bridge::Channel> handler = std::nullopt)
      : call_(call), key_(std::move(key)), handler_(std::move(handler)) {}

  // A new object of that kind; `options` may be null.
  Expected<std::shared_ptr<Node>> create(Kind kind, const Json& options);
  // The items of an append/prepend/insert: a JSON array of payloads.
  Expected<std::vector<std::shared_ptr<Node>>> items(const Json& payloads);
  // One existing object given as [rid, kind].
  Expected<std::shared_ptr<Node>> existing(const Json& payload);

  // The icon of an icon item from an `icon` value (null clears it).
  Expected<void> set_icon(Node& node, const Json& icon);

 private:
  Expected<std::shared_ptr<Node>> item(const Json& payload);
  Error shape(const std::string& inner) const { return call_.outer(key_, inner); }

  commands::Call& call_;
  std::string key_;
  std::optional<bridge::Channel> handler_;
};

// Puts `items` into `menu` from `position` on (clamped to the end). Refuses
// what would make a menu contain itself.
Expected<void> insert_items(Node& menu, std::size_t position, const std::vector<std::shared_ptr<Node>>& items);

// The default menu bar: File, Edit, Window, Help.
std::shared_ptr<Node> default_menu(const AboutMetadata& about);

}  // namespace orvel::menu
