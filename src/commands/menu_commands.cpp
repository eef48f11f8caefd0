#include "commands/menu_commands.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include "app/shell.hpp"
#include "bridge/channel_arg.hpp"
#include "commands/menu_accelerator.hpp"
#include "commands/menu_options.hpp"

namespace orvel::commands {

// Turns a JSON string argument into a Kind by its name, failing with a type error for non-strings
// and with the full list of kind names for an unknown one.
template <>
struct ArgReader<menu::Kind> {
  static constexpr bool optional = false;
  static Expected<menu::Kind> read(const Json& v, Call&) {
    if (!v.is_string()) return invalid_type(v, "a string");
    auto kind = menu::kind_from_name(v.get_ref<const std::string&>());
    if (!kind) return fail(menu::unknown_kind_text(v.get_ref<const std::string&>()));
    return *kind;
  }
};

namespace {

using menu::Kind;
using menu::Node;
using NodePtr = std::shared_ptr<Node>;

// Which menus are shown where. Bars are snapshots, so every change to a
// shown menu is followed by a refresh.
struct MenuBars {
  // Not owned; it is the host passed to make_menu_commands, or the windowless host.
  host::MenuHost* host;
  NodePtr app_menu;
  // Keyed by window label; the transparent comparator allows lookups without building a temporary
  // key.
  std::map<std::string, NodePtr, std::less<>> window_menus;

  // Gives each window its own menu if it has one and otherwise the app menu, so with window_menus
  // {"main": A}, app_menu B and windows "main" and "prefs", main shows A and prefs shows B. The
  // early return leaves bars alone until some menu has been assigned. Errors from set_menu_bar are
  // discarded.
  void refresh() {
    if (!app_menu && window_menus.empty()) return;
    for (const auto& label : host->window_labels()) {
      auto it = window_menus.find(label);
      const NodePtr& shown = it != window_menus.end() ? it->second : app_menu;
      if (shown) (void)host->set_menu_bar(label, menu::snapshot(*shown, *host));
    }
  }
};

// Looks the id up in the caller's webview and window scope and requires the stored resource's kind
// name to equal `kind`, so a rid registered as a Check cannot be read as a MenuItem.
Expected<NodePtr> lookup(Call& call, std::uint32_t rid, Kind kind) {
  const auto& caller = call.caller();
  return resources::typed<Node>(
      call.shell().resources->find(caller.webview_label, caller.window_label, rid, menu::kind_name(kind)));
}

// Also requires a kind that holds children (Menu or Submenu), so commands that edit children
// reject plain items even when the rid and kind match.
Expected<NodePtr> lookup_menu(Call& call, std::uint32_t rid, Kind kind) {
  auto node = lookup(call, rid, kind);
  if (node && !(*node)->has_items()) return fail("A `" + std::string(menu::kind_name(kind)) + "` has no items");
  return node;
}

// Rejects only Menu: Submenu titles and flags are still edited through the item commands.
Expected<NodePtr> lookup_item(Call& call, std::uint32_t rid, Kind kind) {
  auto node = lookup(call, rid, kind);
  if (node && kind == Kind::Menu) return fail("A `Menu` has no text or state of its own");
  return node;
}

// Uses add_or_find rather than add, so nodes reported back to the page, such as children created
// inline, also get an id in the caller's webview table.
resources::ResourceId rid_of(Call& call, const NodePtr& node) {
  return call.shell().resources->webview(call.caller().webview_label)->add_or_find(node);
}

// The [rid, id] pair returned for a replaced menu.
Json pair(Call& call, const NodePtr& node) { return Json::array({rid_of(call, node), node->id}); }

// The [rid, id, kind name] triple used wherever an item is reported back, so the page can rebuild
// a typed reference.
Json triple(Call& call, const NodePtr& node) {
  return Json::array({rid_of(call, node), node->id, menu::kind_name(node->node_kind)});
}

// absent, null or empty: the caller's window.
Expected<std::string> target_window(Call& call, host::MenuHost& host, const std::optional<std::string>& label) {
  // An empty label counts as absent. The window must exist on the host, so every call fails under
  // the windowless host.
  std::string window = label && !label->empty() ? *label : call.caller().window_label;
  if (!host.has_window(window)) return fail("window not found");
  return window;
}

// {"x","y"} in physical pixels, or {"Logical": {...}} / {"Physical": {...}}.
Expected<host::PopupPoint> read_position(Call& call, const Json& v) {
  auto point = [](const Json& p, bool logical) -> std::optional<host::PopupPoint> {
    if (!p.is_object()) return std::nullopt;
    auto x = p.find("x");
    auto y = p.find("y");
    if (x == p.end() || y == p.end() || !x->is_number() || !y->is_number()) return std::nullopt;
    return host::PopupPoint{x->get<double>(), y->get<double>(), logical};
  };
  std::optional<host::PopupPoint> found;
  if (v.is_object() && v.size() == 1 && v.contains("Logical")) found = point(v["Logical"], true);
  else if (v.is_object() && v.size() == 1 && v.contains("Physical")) found = point(v["Physical"], false);
  else found = point(v, false);
  // Reports the error against the `at` argument.
  if (!found) return call.outer("at", "data did not match any variant of untagged enum Position");
  return *found;
}

// The name falls back to the configured product name when the package name is empty. The version
// is joined from its parts, so 1.4.0 becomes "1.4.0". Comments are set only for a non-empty
// description.
menu::AboutMetadata package_about(const Shell& shell) {
  const auto& package = shell.context.package;
  menu::AboutMetadata about;
  about.name = package.name.empty() ? shell.context.config.product_name : package.name;
  about.version = std::to_string(package.version.major) + "." + std::to_string(package.version.minor) + "." +
                  std::to_string(package.version.patch);
  about.authors = package.authors;
  if (!package.description.empty()) about.comments = package.description;
  return about;
}

// Where no window system runs (headless engines): no window to show a menu in.
class WindowlessMenuHost final : public host::MenuHost {
 public:
  // Every window query reports none, so refresh loops over nothing and target_window fails.
  bool has_window(std::string_view) override { return false; }
  std::vector<std::string> window_labels() override { return {}; }
  Expected<void> set_menu_bar(const std::string&, std::optional<host::MenuSnapshot>) override {
    return fail("window not found");
  }
  Expected<void> popup(const std::string&, host::MenuSnapshot, std::optional<host::PopupPoint>) override {
    return fail("window not found");
  }
  void perform(host::MenuAction, const std::string&) override {}
  void show_about(const std::string&, const std::string&, const std::string&) override {}
};

// Shared ending for commands that changed a node: push fresh snapshots to the bars, then answer
// null.
Outcome done(MenuBars& bars) {
  bars.refresh();
  return Json(nullptr);
}

}  // namespace

// The static windowless host serves every set made without a host. `bars` is shared by pointer
// among the handlers that capture it, so they all see the same app and window menu assignments.
std::unique_ptr<CommandSet> make_menu_commands(host::MenuHost* host) {
  static WindowlessMenuHost windowless;
  if (!host) host = &windowless;
  auto set = std::make_unique<CommandSet>("menu");
  auto bars = std::make_shared<MenuBars>();
  bars->host = host;

  // Absent options become null, which create treats as an empty object. The handler channel is
  // given to the new node and to every child built inline with it.
  set->sync("new", {"kind", "options", "handler"},
            [](Call& call, Kind kind, std::optional<Json> options, std::optional<bridge::Channel> handler) -> Outcome {
              menu::Builder builder(call, "options", std::move(handler));
              auto node = builder.create(kind, options.value_or(Json(nullptr)));
              if (!node) return fail(node.error());
              // Plain add: the node is new, so it always gets its own resource id.
              auto rid = call.shell().resources->webview(call.caller().webview_label)->add(*node);
              return Json::array({rid, (*node)->id});
            });

  // Builds the standard menu with the About details drawn from the package, and registers only the
  // root, as a Menu.
  set->sync("create_default", {}, [](Call& call) -> Outcome {
    auto node = menu::default_menu(package_about(call.shell()));
    auto rid = call.shell().resources->webview(call.caller().webview_label)->add(node);
    return Json::array({rid, node->id});
  });

  // Builds every payload before inserting, and insert_items checks every item before changing
  // anything, so a bad item leaves the menu untouched. An absent position means the end. A
  // position past the end is clamped, so inserting at 10 into three items appends at 3.
  auto add_items = [bars](Call& call, std::uint32_t rid, Kind kind, const Json& payloads,
                          std::optional<std::size_t> position) -> Outcome {
    auto menu = lookup_menu(call, rid, kind);
    if (!menu) return fail(menu.error());
    menu::Builder builder(call, "items");
    auto items = builder.items(payloads);
    if (!items) return fail(items.error());
    auto added = menu::insert_items(**menu, position.value_or((*menu)->items.size()), *items);
    if (!added) return fail(added.error());
    return done(*bars);
  };
  set->sync("append", {"rid", "kind", "items"}, [add_items](Call& call, std::uint32_t rid, Kind kind, Json items) {
    return add_items(call, rid, kind, items, std::nullopt);
  });
  set->sync("prepend", {"rid", "kind", "items"}, [add_items](Call& call, std::uint32_t rid, Kind kind, Json items) {
    return add_items(call, rid, kind, items, 0);
  });
  set->sync("insert", {"rid", "kind", "items", "position"},
            [add_items](Call& call, std::uint32_t rid, Kind kind, Json items, std::uint64_t position) {
              // The 64-bit position is narrowed to size_t before insert_items clamps it.
              return add_items(call, rid, kind, items, static_cast<std::size_t>(position));
            });

  // The item must be an [rid, kind] reference. It is matched by node identity, and only its first
  // occurrence among the direct children is removed.
  set->sync("remove", {"rid", "kind", "item"}, [bars](Call& call, std::uint32_t rid, Kind kind, Json item) -> Outcome {
    auto menu = lookup_menu(call, rid, kind);
    if (!menu) return fail(menu.error());
    auto child = menu::Builder(call, "item").existing(item);
    if (!child) return fail(child.error());
    auto& items = (*menu)->items;
    auto it = std::find(items.begin(), items.end(), *child);
    if (it == items.end()) return fail("This menu item is not a child of this `Menu` or `Submenu`");
    items.erase(it);
    return done(*bars);
  });

  set->sync("remove_at", {"rid", "kind", "position"},
            [bars](Call& call, std::uint32_t rid, Kind kind, std::uint64_t position) -> Outcome {
              auto menu = lookup_menu(call, rid, kind);
              if (!menu) return fail(menu.error());
              auto& items = (*menu)->items;
              // An out-of-range position answers null without error and without a refresh.
              if (position >= items.size()) return Json(nullptr);
              NodePtr removed = items[position];
              items.erase(items.begin() + static_cast<std::ptrdiff_t>(position));
              bars->refresh();
              // The removed node is reported with rid_of, so the page gets a usable id even for an
              // item that was created inline.
              return triple(call, removed);
            });

  // Lists direct children only, each as a triple.
  set->sync("items", {"rid", "kind"}, [](Call& call, std::uint32_t rid, Kind kind) -> Outcome {
    auto menu = lookup_menu(call, rid, kind);
    if (!menu) return fail(menu.error());
    Json out = Json::array();
    for (const auto& item : (*menu)->items) out.push_back(triple(call, item));
    return out;
  });

  // Searches the whole subtree depth first, not just direct children, and answers null when no
  // item has that id.
  set->sync("get", {"rid", "kind", "id"}, [](Call& call, std::uint32_t rid, Kind kind, std::string id) -> Outcome {
    auto menu = lookup_menu(call, rid, kind);
    if (!menu) return fail(menu.error());
    auto found = menu::find_by_id(**menu, id);
    return found ? triple(call, found) : Json(nullptr);
  });

  // Shows a snapshot taken now. A null or absent `at` passes no point to the host.
  set->sync("popup", {"rid", "kind", "window", "at"},
            [host](Call& call, std::uint32_t rid, Kind kind, std::optional<std::string> window,
                   std::optional<Json> at) -> Outcome {
              auto menu = lookup_menu(call, rid, kind);
              if (!menu) return fail(menu.error());
              auto label = target_window(call, *host, window);
              if (!label) return fail(label.error());
              std::optional<host::PopupPoint> point;
              if (at && !at->is_null()) {
                auto read = read_position(call, *at);
                if (!read) return fail(read.error());
                point = *read;
              }
              auto shown = host->popup(*label, menu::snapshot(**menu, *host), point);
              if (!shown) return fail(shown.error());
              return Json(nullptr);
            });

  // Replacing the app menu with the same node is allowed, unlike the window case. Refresh then
  // applies it to every window without a menu of its own. The previous app menu is returned as a
  // pair, or null.
  set->sync("set_as_app_menu", {"rid"}, [bars](Call& call, std::uint32_t rid) -> Outcome {
    auto menu = lookup(call, rid, Kind::Menu);
    if (!menu) return fail(menu.error());
    NodePtr previous = std::exchange(bars->app_menu, *menu);
    bars->refresh();
    return previous ? pair(call, previous) : Json(nullptr);
  });

  // operator[] creates an empty slot for a new window. Assigning the menu that is already in the
  // slot fails. The bar is set directly rather than through refresh.
  set->sync("set_as_window_menu", {"rid", "window"},
            [bars, host](Call& call, std::uint32_t rid, std::optional<std::string> window) -> Outcome {
              auto menu = lookup(call, rid, Kind::Menu);
              if (!menu) return fail(menu.error());
              auto label = target_window(call, *host, window);
              if (!label) return fail(label.error());
              NodePtr& slot = bars->window_menus[*label];
              if (slot == *menu) return fail("This menu has already been initialized for this hwnd");
              NodePtr previous = std::exchange(slot, *menu);
              auto shown = host->set_menu_bar(*label, menu::snapshot(**menu, *host));
              // Restores the old assignment. A newly created slot is erased, because a null entry
              // would stop refresh from falling back to the app menu for that window.
              if (!shown) {
                slot = previous;
                if (!slot) bars->window_menus.erase(*label);
                return fail(shown.error());
              }
              return previous ? pair(call, previous) : Json(nullptr);
            });

  // macOS application-menu roles; nothing to do here.
  set->sync("set_as_windows_menu_for_nsapp", {"rid"}, [](Call&, std::uint32_t) -> Outcome { return Json(nullptr); });
  // Accepts a rid without looking it up and answers null.
  set->sync("set_as_help_menu_for_nsapp", {"rid"}, [](Call&, std::uint32_t) -> Outcome { return Json(nullptr); });

  // For a Submenu this is its title.
  set->sync("text", {"rid", "kind"}, [](Call& call, std::uint32_t rid, Kind kind) -> Outcome {
    auto item = lookup_item(call, rid, kind);
    if (!item) return fail(item.error());
    return Json((*item)->text);
  });
  set->sync("set_text", {"rid", "kind", "text"},
            [bars](Call& call, std::uint32_t rid, Kind kind, std::string text) -> Outcome {
              auto item = lookup_item(call, rid, kind);
              if (!item) return fail(item.error());
              (*item)->text = std::move(text);
              return done(*bars);
            });

  set->sync("is_enabled", {"rid", "kind"}, [](Call& call, std::uint32_t rid, Kind kind) -> Outcome {
    auto item = lookup_item(call, rid, kind);
    if (!item) return fail(item.error());
    return Json((*item)->enabled);
  });
  set->sync("set_enabled", {"rid", "kind", "enabled"},
            [bars](Call& call, std::uint32_t rid, Kind kind, bool enabled) -> Outcome {
              auto item = lookup_item(call, rid, kind);
              if (!item) return fail(item.error());
              (*item)->enabled = enabled;
              return done(*bars);
            });

  // An absent accelerator clears the current one. A parse failure returns before the assignment,
  // so the old accelerator stays.
  set->sync("set_accelerator", {"rid", "kind", "accelerator"},
            [bars](Call& call, std::uint32_t rid, Kind kind, std::optional<std::string> text) -> Outcome {
              auto item = lookup_item(call, rid, kind);
              if (!item) return fail(item.error());
              // Checked after lookup_item, so a Menu fails with lookup_item's message instead.
              if (kind == Kind::Submenu) return fail("A `Submenu` has no accelerator");
              std::optional<host::Accelerator> accelerator;
              if (text) {
                auto parsed = menu::parse_accelerator(*text);
                if (!parsed) return fail(parsed.error());
                accelerator = std::move(*parsed);
              }
              (*item)->accelerator = std::move(accelerator);
              return done(*bars);
            });

  // The kind is fixed to Check, so the rid of any other kind fails the lookup.
  set->sync("is_checked", {"rid"}, [](Call& call, std::uint32_t rid) -> Outcome {
    auto item = lookup(call, rid, Kind::Check);
    if (!item) return fail(item.error());
    return Json((*item)->checked);
  });
  set->sync("set_checked", {"rid", "checked"}, [bars](Call& call, std::uint32_t rid, bool checked) -> Outcome {
    auto item = lookup(call, rid, Kind::Check);
    if (!item) return fail(item.error());
    (*item)->checked = checked;
    return done(*bars);
  });

  // Only Icon items pass. A null or absent icon clears both the pixels and the named icon, and a
  // failed set_icon leaves the node unchanged.
  set->sync("set_icon", {"rid", "kind", "icon"},
            [bars](Call& call, std::uint32_t rid, Kind kind, std::optional<Json> icon) -> Outcome {
              auto item = lookup_item(call, rid, kind);
              if (!item) return fail(item.error());
              if (kind != Kind::Icon) return fail("Only an `Icon` item has an icon");
              auto set = menu::Builder(call, "icon").set_icon(**item, icon.value_or(Json(nullptr)));
              if (!set) return fail(set.error());
              return done(*bars);
            });

  return set;
}

}  // namespace orvel::commands
