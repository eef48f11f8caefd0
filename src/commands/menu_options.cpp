/*
 * Turns page JSON into menu nodes. Builder::create reads an options object, and Builder::item
 * sorts payloads into inline objects, whose kind is inferred and which are built, and [rid, kind]
 * arrays, which are resolved to existing nodes. set_icon accepts a named system icon or an image
 * that it resolves and checks. insert_items guards the tree's shape, and default_menu builds a
 * standard File, Edit, Window and Help menu. Malformed JSON goes through the builder's shape,
 * while accelerator, image and structure errors pass through fail unchanged.
 */
#include "commands/menu_options.hpp"

#include <array>
#include <limits>

#include "app/shell.hpp"
#include "commands/image_value.hpp"
#include "commands/menu_accelerator.hpp"

namespace orvel::menu {
namespace {

using commands::invalid_type;

// Named system icons: accepted for compatibility, they have no picture here.
constexpr std::array<std::string_view, 55> kNativeIcons = {
    "Add", "Advanced", "Bluetooth", "Bookmarks", "Caution", "ColorPanel", "ColumnView", "Computer",
    "EnterFullScreen", "Everyone", "ExitFullScreen", "FlowView", "Folder", "FolderBurnable", "FolderSmart",
    "FollowLinkFreestanding", "FontPanel", "GoLeft", "GoRight", "Home", "IChatTheater", "IconView", "Info",
    "InvalidDataFreestanding", "LeftFacingTriangle", "ListView", "LockLocked", "LockUnlocked", "MenuMixedState",
    "MenuOnState", "MobileMe", "MultipleDocuments", "Network", "Path", "PreferencesGeneral", "QuickLook",
    "RefreshFreestanding", "Refresh", "Remove", "RevealFreestanding", "RightFacingTriangle", "Share", "Slideshow",
    "SmartBadge", "StatusAvailable", "StatusNone", "StatusPartiallyAvailable", "StatusUnavailable",
    "StopProgressFreestanding", "StopProgress", "TrashEmpty", "TrashFull", "User", "UserAccounts", "UserGroup",
};

// Linear scan over the fixed name list.
bool is_native_icon(std::string_view name) {
  for (auto icon : kNativeIcons) {
    if (icon == name) return true;
  }
  return false;
}

// A present, non-null member.
const Json* member(const Json& object, std::string_view key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

// Gives an empty optional when the member is absent, the string when it is one, and a type error
// otherwise.
Expected<std::optional<std::string>> string_member(const Json& object, std::string_view key) {
  const Json* v = member(object, key);
  if (!v) return std::optional<std::string>{};
  if (!v->is_string()) return invalid_type(*v, "a string");
  return std::optional<std::string>(v->get<std::string>());
}

Expected<std::optional<bool>> bool_member(const Json& object, std::string_view key) {
  const Json* v = member(object, key);
  if (!v) return std::optional<bool>{};
  if (!v->is_boolean()) return invalid_type(*v, "a boolean");
  return std::optional<bool>(v->get<bool>());
}

// Null gives empty metadata. The keys are camelCase and each must be a string or null, and authors
// must be an array of strings. An icon is only checked: a malformed one fails the whole read, and
// a valid one is not kept.
Expected<AboutMetadata> read_about(const Json& v) {
  AboutMetadata about;
  if (v.is_null()) return about;
  if (!v.is_object()) return invalid_type(v, "struct AboutMetadata");
  const std::pair<const char*, std::optional<std::string> AboutMetadata::*> fields[] = {
      {"name", &AboutMetadata::name},           {"version", &AboutMetadata::version},
      {"shortVersion", &AboutMetadata::short_version}, {"comments", &AboutMetadata::comments},
      {"copyright", &AboutMetadata::copyright}, {"license", &AboutMetadata::license},
      {"website", &AboutMetadata::website},     {"websiteLabel", &AboutMetadata::website_label},
      {"credits", &AboutMetadata::credits},
  };
  for (const auto& [key, field] : fields) {
    auto value = string_member(v, key);
    if (!value) return fail(value.error());
    about.*field = std::move(*value);
  }
  if (const Json* authors = member(v, "authors")) {
    if (!authors->is_array()) return invalid_type(*authors, "a sequence");
    for (const auto& author : *authors) {
      if (!author.is_string()) return invalid_type(author, "a string");
      about.authors.push_back(author.get<std::string>());
    }
  }
  if (const Json* icon = member(v, "icon")) {
    if (auto image = commands::read_image_value(*icon); !image) return fail(image.error());
  }
  return about;
}

struct PredefinedChoice {
  Predefined item;
  std::optional<AboutMetadata> about;
};

// Accepts an item name such as "Copy", or an object whose only key is "About" with metadata, where
// {"About": null} gives About with empty metadata.
Expected<PredefinedChoice> read_predefined(const Json& v) {
  if (v.is_string()) {
    auto item = predefined_from_name(v.get<std::string>());
    if (!item) return fail(unknown_predefined_text(v.get<std::string>()));
    return PredefinedChoice{*item, std::nullopt};
  }
  if (v.is_object() && v.size() == 1 && v.begin().key() == "About") {
    auto about = read_about(v.begin().value());
    if (!about) return fail(about.error());
    return PredefinedChoice{Predefined::About, std::move(*about)};
  }
  return invalid_type(v, "enum PredefinedMenuItemKind");
}

// The kind of a new item given only by its options.
std::optional<Kind> inferred_kind(const Json& options) {
  if (options.contains("item")) return Kind::Predefined;
  if (options.contains("checked")) return Kind::Check;
  if (options.contains("items")) return Kind::Submenu;
  if (options.contains("icon")) return Kind::Icon;
  if (options.contains("text")) return Kind::MenuItem;
  return std::nullopt;
}

// Gets a fresh id and the table's default text.
std::shared_ptr<Node> predefined(Predefined item, std::optional<AboutMetadata> about = std::nullopt) {
  auto node = std::make_shared<Node>(Kind::Predefined, next_item_id());
  node->predefined = item;
  node->text = predefined_default_text(item);
  node->about = std::move(about);
  return node;
}

std::shared_ptr<Node> submenu(std::string text, std::string id, std::vector<std::shared_ptr<Node>> items) {
  auto node = std::make_shared<Node>(Kind::Submenu, std::move(id));
  node->text = std::move(text);
  node->items = std::move(items);
  return node;
}

}  // namespace

// Every scalar member is read and type-checked before the node exists, so a bad field creates
// nothing. The page's id is used when given, else a fresh one. The builder's handler is copied
// onto this node and so onto every inline child.
Expected<std::shared_ptr<Node>> Builder::create(Kind kind, const Json& options) {
  static const Json kEmpty = Json::object();
  const Json& o = options.is_null() ? kEmpty : options;
  if (!o.is_object()) return shape(invalid_type(o, "struct MenuItemOptions").message);

  auto id = string_member(o, "id");
  if (!id) return shape(id.error());
  auto text = string_member(o, "text");
  if (!text) return shape(text.error());
  auto enabled = bool_member(o, "enabled");
  if (!enabled) return shape(enabled.error());
  auto checked = bool_member(o, "checked");
  if (!checked) return shape(checked.error());
  auto accelerator = string_member(o, "accelerator");
  if (!accelerator) return shape(accelerator.error());

  auto node = std::make_shared<Node>(kind, id->value_or(next_item_id()));
  node->text = text->value_or("");
  node->enabled = enabled->value_or(true);
  // A `checked` flag on any kind other than Check is accepted and dropped.
  node->checked = kind == Kind::Check && checked->value_or(false);
  node->handler = handler_;

  if (kind == Kind::Predefined) {
    const Json* item = member(o, "item");
    if (!item) return shape("missing field `item`");
    auto choice = read_predefined(*item);
    if (!choice) return shape(choice.error());
    node->predefined = choice->item;
    node->about = std::move(choice->about);
    // The table text is used only when the page gave no text at all; an empty string is kept.
    if (!*text) node->text = predefined_default_text(choice->item);
  }
  if (*accelerator) {
    auto parsed = parse_accelerator(**accelerator);
    if (!parsed) return fail(parsed.error());
    node->accelerator = std::move(*parsed);
  }
  if (kind == Kind::Icon) {
    if (const Json* icon = member(o, "icon")) {
      // A non-null `icon` is applied only to Icon kinds and ignored on others.
      if (auto set = set_icon(*node, *icon); !set) return fail(set.error());
    }
  }
  // Children are inserted at 0 through insert_items, so the same structure checks apply to inline
  // children.
  if (node->has_items()) {
    if (const Json* payloads = member(o, "items")) {
      auto children = items(*payloads);
      if (!children) return fail(children.error());
      if (auto added = insert_items(*node, 0, *children); !added) return fail(added.error());
    }
  }
  return node;
}

// The first bad payload aborts, returning no nodes.
Expected<std::vector<std::shared_ptr<Node>>> Builder::items(const Json& payloads) {
  if (!payloads.is_array()) return shape(invalid_type(payloads, "a sequence").message);
  std::vector<std::shared_ptr<Node>> out;
  out.reserve(payloads.size());
  for (const auto& payload : payloads) {
    auto node = item(payload);
    if (!node) return fail(node.error());
    out.push_back(std::move(*node));
  }
  return out;
}

// An object with none of the inferring keys fails like any other shape.
Expected<std::shared_ptr<Node>> Builder::item(const Json& payload) {
  if (payload.is_array()) return existing(payload);
  if (payload.is_object()) {
    if (auto kind = inferred_kind(payload)) return create(*kind, payload);
  }
  return shape(kNoItemPayloadVariant);
}

// Expects [rid, kindName] with rid a non-negative integer no greater than 4294967295, so [3,
// "Check"] finds resource 3 as a Check in the caller's scope, while [4294967296, "Check"] is a
// shape error.
Expected<std::shared_ptr<Node>> Builder::existing(const Json& payload) {
  std::optional<std::uint64_t> number;
  if (payload.is_array() && payload.size() == 2) number = commands::non_negative_integer(payload[0]);
  if (!number || *number > std::numeric_limits<std::uint32_t>::max() || !payload[1].is_string()) {
    return shape(kNoItemPayloadVariant);
  }
  auto kind = kind_from_name(payload[1].get<std::string>());
  if (!kind) return shape(unknown_kind_text(payload[1].get<std::string>()));
  auto rid = static_cast<resources::ResourceId>(*number);
  const auto& caller = call_.caller();
  auto found = call_.shell().resources->find(caller.webview_label, caller.window_label, rid, kind_name(*kind));
  if (!found) return fail(found.error());
  return std::static_pointer_cast<Node>(std::move(*found));
}

// Every failure returns before the node is touched. Each successful path leaves at most one of
// icon and native_icon set. A string that is not a known system name is read as an image value.
Expected<void> Builder::set_icon(Node& node, const Json& icon) {
  if (icon.is_null()) {
    node.icon.reset();
    node.native_icon.reset();
    return {};
  }
  if (icon.is_string() && is_native_icon(icon.get<std::string>())) {
    node.icon.reset();
    node.native_icon = icon.get<std::string>();
    return {};
  }
  auto value = commands::read_image_value(icon);
  if (!value) return shape(kNoIconVariant);
  auto image = commands::resolve_image(*value, call_);
  if (!image) return fail(image.error());
  const auto& pixels = **image;
  if (auto usable = commands::check_icon_pixels(pixels.rgba, pixels.width, pixels.height); !usable) {
    return fail(usable.error());
  }
  node.icon = host::IconPixels{pixels.rgba, pixels.width, pixels.height};
  node.native_icon.reset();
  return {};
}

// Every item is checked before any insert, so the call changes all or nothing. Rejecting items
// that reach `menu`, `menu` itself included, keeps the tree free of cycles. The same node may
// still appear twice. Inserting [x, y] at 1 into [a, b, c] gives [a, x, y, b, c].
Expected<void> insert_items(Node& menu, std::size_t position, const std::vector<std::shared_ptr<Node>>& items) {
  for (const auto& item : items) {
    if (item->node_kind == Kind::Menu) return fail("A `Menu` cannot be an item of another menu");
    if (reaches(*item, &menu)) return fail("A `Submenu` cannot be placed inside itself");
  }
  position = std::min(position, menu.items.size());
  menu.items.insert(menu.items.begin() + static_cast<std::ptrdiff_t>(position), items.begin(), items.end());
  return {};
}

// Window and Help get fixed string ids rather than fresh ones, and the other nodes get fresh ids.
// Close Window appears as two separate nodes, one in File and one in Window, and the About item
// carries the given metadata.
std::shared_ptr<Node> default_menu(const AboutMetadata& about) {
  auto menu = std::make_shared<Node>(Kind::Menu, next_item_id());
  menu->items = {
      submenu("File", next_item_id(), {predefined(Predefined::CloseWindow), predefined(Predefined::Quit)}),
      submenu("Edit", next_item_id(),
              {predefined(Predefined::Undo), predefined(Predefined::Redo), predefined(Predefined::Separator),
               predefined(Predefined::Cut), predefined(Predefined::Copy), predefined(Predefined::Paste),
               predefined(Predefined::SelectAll)}),
      submenu("Window", "__kivra_window_menu__",
              {predefined(Predefined::Minimize), predefined(Predefined::Maximize),
               predefined(Predefined::CloseWindow)}),
      submenu("Help", "__kivra_help_menu__", {predefined(Predefined::About, about)}),
  };
  return menu;
}

}  // namespace orvel::menu
