#pragma once
// The menus a page builds: menus, submenus and items held in resource tables
// and shared between them (an item may sit in a menu and in the table at
// once). Native menus are snapshots of this model; the model is only touched
// on the main thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/channel.hpp"
#include "commands/resource_table.hpp"
#include "host/menu_host.hpp"

namespace orvel::menu {

enum class Kind { Menu, MenuItem, Predefined, Submenu, Check, Icon };

std::string_view kind_name(Kind kind);
std::optional<Kind> kind_from_name(std::string_view name);
// "unknown variant `X`, expected one of `Menu`, ..."
std::string unknown_kind_text(std::string_view name);

enum class Predefined {
  Separator, Copy, Cut, Paste, SelectAll, Undo, Redo, Minimize, Maximize, Fullscreen, Hide,
  HideOthers, ShowAll, CloseWindow, Quit, About, Services, BringAllToFront,
};

std::optional<Predefined> predefined_from_name(std::string_view name);
std::string unknown_predefined_text(std::string_view name);
std::string predefined_default_text(Predefined item);
// What the shell does on activation; none for the macOS-only items.
std::optional<host::MenuAction> predefined_action(Predefined item);

struct AboutMetadata {
  std::optional<std::string> name, version, short_version, comments, copyright, license, website, website_label,
      credits;
  std::vector<std::string> authors;
};

// The About dialog's title and text lines.
std::string about_title(const AboutMetadata& about);
std::string about_text(const AboutMetadata& about);

struct Node final : resources::Resource {
  Node(Kind kind, std::string id) : node_kind(kind), id(std::move(id)) {}
  ~Node() override;
  std::string_view kind() const override { return kind_name(node_kind); }

  bool has_items() const { return node_kind == Kind::Menu || node_kind == Kind::Submenu; }

  Kind node_kind;
  std::string id;
  std::string text;
  bool enabled = true;
  bool checked = false;
  std::optional<host::Accelerator> accelerator;
  std::optional<host::IconPixels> icon;    // icon items with pixels
  std::optional<std::string> native_icon;  // a named system icon; no picture here
  Predefined predefined = Predefined::Separator;
  std::optional<AboutMetadata> about;
  std::vector<std::shared_ptr<Node>> items;  // menus and submenus
  std::optional<bridge::Channel> handler;    // where activations are reported
};

// A fresh item id for objects the page gave none.
std::string next_item_id();

// Whether `target` is `root` or sits anywhere below it.
bool reaches(const Node& root, const Node* target);

// The first item below `menu` (depth first, in order) with that id.
std::shared_ptr<Node> find_by_id(const Node& menu, std::string_view id);

// The native picture of a menu; nesting deeper than kMaxShownDepth shows empty.
inline constexpr int kMaxShownDepth = 32;
host::MenuSnapshot snapshot(const Node& menu, host::MenuHost& host);

// What activating an item does: predefined actions, or the check flip and the
// report of the item id on its channel.
void activate(Node& item, const std::string& window, host::MenuHost& host);

}  // namespace orvel::menu
