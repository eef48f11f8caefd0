/*
 * Implements the menu model. Fixed tables, indexed by enum value, map kinds and predefined items
 * to names, default texts and host actions. snapshot turns a node tree into host entries whose
 * activation callbacks hold weak pointers back to the nodes, and activate runs an item's effect
 * and reports it on its channel. The tree walks keep a seen set so that a node shared by several
 * menus is expanded once. The destructor releases deep trees without recursion.
 */
#include "commands/menu_model.hpp"

#include <array>
#include <atomic>
#include <unordered_set>

namespace orvel::menu {
namespace {

// kind_name indexes this array by Kind value, so the order must match the Kind enum.
constexpr std::array<std::string_view, 6> kKindNames = {"Menu", "MenuItem", "Predefined", "Submenu", "Check", "Icon"};

struct PredefinedEntry {
  Predefined item;
  std::string_view name;
  std::string_view text;
  std::optional<host::MenuAction> action;
};

// entry_of indexes rows by Predefined value, so the rows follow the enum order. A row with no
// action does nothing on activation, except About, which activate handles on its own.
const std::array<PredefinedEntry, 18>& predefined_table() {
  using host::MenuAction;
  static const std::array<PredefinedEntry, 18> table = {{
      {Predefined::Separator, "Separator", "", std::nullopt},
      {Predefined::Copy, "Copy", "&Copy", MenuAction::Copy},
      {Predefined::Cut, "Cut", "Cu&t", MenuAction::Cut},
      {Predefined::Paste, "Paste", "&Paste", MenuAction::Paste},
      {Predefined::SelectAll, "SelectAll", "Select &All", MenuAction::SelectAll},
      {Predefined::Undo, "Undo", "Undo", MenuAction::Undo},
      {Predefined::Redo, "Redo", "Redo", MenuAction::Redo},
      {Predefined::Minimize, "Minimize", "&Minimize", MenuAction::Minimize},
      {Predefined::Maximize, "Maximize", "Ma&ximize", MenuAction::Maximize},
      {Predefined::Fullscreen, "Fullscreen", "Toggle Full Screen", std::nullopt},
      {Predefined::Hide, "Hide", "&Hide", MenuAction::Hide},
      {Predefined::HideOthers, "HideOthers", "Hide Others", std::nullopt},
      {Predefined::ShowAll, "ShowAll", "Show All", std::nullopt},
      {Predefined::CloseWindow, "CloseWindow", "C&lose Window", MenuAction::CloseWindow},
      {Predefined::Quit, "Quit", "&Exit", MenuAction::Quit},
      {Predefined::About, "About", "&About", std::nullopt},
      {Predefined::Services, "Services", "Services", std::nullopt},
      {Predefined::BringAllToFront, "BringAllToFront", "Bring All to Front", std::nullopt},
  }};
  return table;
}

const PredefinedEntry& entry_of(Predefined item) { return predefined_table()[static_cast<std::size_t>(item)]; }

// For the name "Foo" and names {"A","B"} this gives "unknown variant `Foo`, expected one of `A`,
// `B`".
template <class Names>
std::string unknown_variant(std::string_view name, const Names& names) {
  std::string text = "unknown variant `" + std::string(name) + "`, expected one of ";
  bool first = true;
  for (const auto& n : names) {
    if (!first) text += ", ";
    text += "`" + std::string(n) + "`";
    first = false;
  }
  return text;
}

host::MenuEntry entry_for(const std::shared_ptr<Node>& node, host::MenuHost& host, int depth);

// An entry at depth kMaxShownDepth or deeper gets no children. Snapshot starts at depth 1, so
// entries appear at depths 1 to 32 and those at depth 32 show empty, which also bounds the
// recursion.
void add_children(host::MenuEntry& entry, const Node& menu, host::MenuHost& host, int depth) {
  if (depth >= kMaxShownDepth) return;
  for (const auto& child : menu.items) entry.children.push_back(entry_for(child, host, depth + 1));
}

// Menu and Submenu both become submenu entries, and separators become plain separators. Neither
// gets an activation callback, while every other kind does. The callback holds only a weak
// pointer, so a click on a node that has since been destroyed is ignored. The host pointer is not
// owned.
host::MenuEntry entry_for(const std::shared_ptr<Node>& node, host::MenuHost& host, int depth) {
  host::MenuEntry entry;
  entry.text = node->text;
  entry.enabled = node->enabled;
  entry.accelerator = node->accelerator;
  switch (node->node_kind) {
    case Kind::Menu:  // a menu inside a menu shows as its items
    case Kind::Submenu:
      entry.type = host::MenuEntry::Type::Submenu;
      add_children(entry, *node, host, depth);
      return entry;
    case Kind::Predefined:
      if (node->predefined == Predefined::Separator) {
        entry.type = host::MenuEntry::Type::Separator;
        return entry;
      }
      break;
    case Kind::Check:
      entry.type = host::MenuEntry::Type::Check;
      entry.checked = node->checked;
      break;
    case Kind::Icon:
      entry.icon = node->icon;
      break;
    case Kind::MenuItem:
      break;
  }
  std::weak_ptr<Node> weak = node;
  host::MenuHost* h = &host;
  entry.on_activate = [weak, h](const std::string& window) {
    if (auto item = weak.lock()) activate(*item, window, *h);
  };
  return entry;
}

}  // namespace

std::string_view kind_name(Kind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }

// Linear search; the match's index is the enum value, by the same ordering that kind_name uses.
std::optional<Kind> kind_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kKindNames.size(); ++i) {
    if (kKindNames[i] == name) return static_cast<Kind>(i);
  }
  return std::nullopt;
}

std::string unknown_kind_text(std::string_view name) { return unknown_variant(name, kKindNames); }

std::optional<Predefined> predefined_from_name(std::string_view name) {
  for (const auto& entry : predefined_table()) {
    if (entry.name == name) return entry.item;
  }
  return std::nullopt;
}

// Lists the names in table order for the error text.
std::string unknown_predefined_text(std::string_view name) {
  std::vector<std::string_view> names;
  for (const auto& entry : predefined_table()) names.push_back(entry.name);
  return unknown_variant(name, names);
}

std::string predefined_default_text(Predefined item) { return std::string(entry_of(item).text); }

std::optional<host::MenuAction> predefined_action(Predefined item) { return entry_of(item).action; }

// With no name, the title is "About " followed by nothing.
std::string about_title(const AboutMetadata& about) { return "About " + about.name.value_or(""); }

// Each present field gets one labelled line, joined by newlines in the order Name, Version,
// Authors, License, Website, and other fields are not shown. For the name "App", version "1.0" and
// authors A and B it gives "Name: App\nVersion: 1.0\nAuthors: A, B".
std::string about_text(const AboutMetadata& about) {
  std::string text;
  auto line = [&](std::string_view label, const std::optional<std::string>& value) {
    if (!value) return;
    if (!text.empty()) text += "\n";
    text += std::string(label) + *value;
  };
  line("Name: ", about.name);
  line("Version: ", about.version);
  if (!about.authors.empty()) {
    std::string authors;
    for (const auto& author : about.authors) authors += (authors.empty() ? "" : ", ") + author;
    line("Authors: ", authors);
  }
  line("License: ", about.license);
  line("Website: ", about.website);
  return text;
}

Node::~Node() {
  // A long chain of submenus would otherwise be released recursively, one
  // stack frame per level.
  std::vector<std::shared_ptr<Node>> pending = std::move(items);
  // Descends into a node only while this is its last reference, moving its children out first so
  // that its own destructor finds no items. Nodes still held elsewhere just lose one reference.
  while (!pending.empty()) {
    auto node = std::move(pending.back());
    pending.pop_back();
    if (node.use_count() == 1) {
      for (auto& child : node->items) pending.push_back(std::move(child));
      node->items.clear();
    }
  }
}

std::string next_item_id() {
  // Ids are decimal strings counting from "1" across the process. The atomic keeps them distinct
  // across threads.
  static std::atomic<std::uint64_t> counter{0};
  return std::to_string(++counter);
}

// The target is tested before the seen check, so a match is found even when the node was already
// reached by another path. The seen set stops repeated expansion of shared nodes.
bool reaches(const Node& root, const Node* target) {
  std::vector<const Node*> pending{&root};
  std::unordered_set<const Node*> seen;
  while (!pending.empty()) {
    const Node* node = pending.back();
    pending.pop_back();
    if (node == target) return true;
    if (!seen.insert(node).second) continue;
    for (const auto& child : node->items) pending.push_back(child.get());
  }
  return false;
}

// `menu` itself is never compared, only its descendants. Pushing in reverse makes the first child
// pop first. A node listed twice is matched at its first visit, since the id test comes before the
// seen check.
std::shared_ptr<Node> find_by_id(const Node& menu, std::string_view id) {
  // Depth first in menu order; an explicit stack, children pushed in reverse.
  std::vector<std::shared_ptr<Node>> pending(menu.items.rbegin(), menu.items.rend());
  std::unordered_set<const Node*> seen;
  while (!pending.empty()) {
    auto node = std::move(pending.back());
    pending.pop_back();
    if (node->id == id) return node;
    if (!seen.insert(node.get()).second) continue;
    pending.insert(pending.end(), node->items.rbegin(), node->items.rend());
  }
  return nullptr;
}

// The root's own text and flags are not shown; its children form the top level at depth 1.
host::MenuSnapshot snapshot(const Node& menu, host::MenuHost& host) {
  host::MenuSnapshot entries;
  for (const auto& child : menu.items) entries.push_back(entry_for(child, host, 1));
  return entries;
}

// Menus do nothing. Predefined items either show the About dialog with their metadata, or empty
// metadata, or perform their host action, and they return before reaching the handler. Check items
// flip first, so the handler sees the new state, and items of the reporting kinds send their id on
// their channel.
void activate(Node& item, const std::string& window, host::MenuHost& host) {
  switch (item.node_kind) {
    case Kind::Menu:
    case Kind::Submenu:
      return;
    case Kind::Predefined:
      if (item.predefined == Predefined::About) {
        AboutMetadata about = item.about.value_or(AboutMetadata{});
        host.show_about(window, about_title(about), about_text(about));
      } else if (auto action = predefined_action(item.predefined)) {
        host.perform(*action, window);
      }
      return;
    case Kind::Check:
      item.checked = !item.checked;
      break;
    case Kind::MenuItem:
    case Kind::Icon:
      break;
  }
  if (item.handler) item.handler->send(Json(item.id));
}

}  // namespace orvel::menu
