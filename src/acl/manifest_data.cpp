// The permission manifests and the capability of this program, as compact
// source data. Every command `x_y` of a set has exactly the permissions
// `allow-x-y` and `deny-x-y`; default sets are listed by command name.
#include "acl/manifest.hpp"

namespace orvel::acl {
namespace {

// For example, webview's create_webview gets both permissions and can be granted by name. It is
// missing from defaults, so the default set leaves it out, while get_all_webviews is in both
// lists.
struct SetData {
  const char* plugin;
  std::vector<const char*> commands;
  std::vector<const char*> defaults;  // commands whose allow- permission is in the default set
};

const std::vector<SetData>& command_sets() {
  // Built on the first call and kept for the whole process; builtin_manifests walks it in this
  // order after core. The snake_case names here are placed unchanged into the permissions, so
  // resolve keys the table with them, e.g. plugin:window|inner_size.
  static const std::vector<SetData> data = {
      {"app",
       {"version", "name", "kivra_version", "identifier", "bundle_type", "app_show", "app_hide",
        "fetch_data_store_identifiers", "remove_data_store", "default_window_icon", "set_app_theme",
        "set_dock_visibility", "supports_multiple_windows", "register_listener", "remove_listener"},
       {"version", "name", "kivra_version", "identifier", "bundle_type", "register_listener", "remove_listener",
        "supports_multiple_windows"}},
      {"event", {"listen", "unlisten", "emit", "emit_to"}, {"listen", "unlisten", "emit", "emit_to"}},
      {"image", {"new", "from_bytes", "from_path", "rgba", "size"}, {"new", "from_bytes", "from_path", "rgba", "size"}},
      {"menu",
       {"new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup", "create_default",
        "set_as_app_menu", "set_as_window_menu", "text", "set_text", "is_enabled", "set_enabled", "set_accelerator",
        "set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp", "is_checked", "set_checked", "set_icon"},
       {"new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup", "create_default",
        "set_as_app_menu", "set_as_window_menu", "text", "set_text", "is_enabled", "set_enabled", "set_accelerator",
        "set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp", "is_checked", "set_checked", "set_icon"}},
      {"path",
       {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute"},
       {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute"}},
      {"resources", {"close"}, {"close"}},
      {"tray",
       {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title", "set_visible",
        "set_temp_dir_path", "set_icon_as_template", "set_icon_with_as_template", "set_show_menu_on_left_click"},
       {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title", "set_visible",
        "set_temp_dir_path", "set_icon_as_template", "set_icon_with_as_template", "set_show_menu_on_left_click"}},
      {"webview",
       {"create_webview", "create_webview_window", "get_all_webviews", "webview_position", "webview_size",
        "webview_close", "set_webview_size", "set_webview_position", "set_webview_focus", "set_webview_auto_resize",
        "set_webview_background_color", "set_webview_zoom", "webview_hide", "webview_show", "clear_all_browsing_data",
        "reparent", "print", "internal_toggle_devtools"},
       {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}},
      {"window",
       {"create", "center", "request_user_attention", "set_enabled", "set_resizable", "set_maximizable",
        "set_minimizable", "set_closable", "set_title", "maximize", "unmaximize", "minimize", "unminimize", "show",
        "hide", "close", "destroy", "set_decorations", "set_shadow", "set_effects", "set_always_on_top",
        "set_always_on_bottom", "set_visible_on_all_workspaces", "set_content_protected", "set_size", "set_min_size",
        "set_max_size", "set_size_constraints", "set_position", "set_fullscreen", "set_simple_fullscreen", "set_focus",
        "set_focusable", "set_skip_taskbar", "set_cursor_grab", "set_cursor_visible", "set_cursor_icon",
        "set_cursor_position", "set_ignore_cursor_events", "start_dragging", "start_resize_dragging",
        "set_progress_bar", "set_badge_count", "set_overlay_icon", "set_badge_label", "set_icon",
        "set_background_color", "set_title_bar_style", "set_theme", "toggle_maximize", "internal_toggle_maximize",
        "get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size", "outer_size",
        "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated", "is_resizable",
        "is_maximizable", "is_minimizable", "is_closable", "is_visible", "is_enabled", "title", "current_monitor",
        "primary_monitor", "monitor_from_point", "available_monitors", "cursor_position", "theme", "is_always_on_top",
        "activity_name", "scene_identifier"},
       {"get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size", "outer_size",
        "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated", "is_resizable",
        "is_maximizable", "is_minimizable", "is_closable", "is_visible", "is_enabled", "title", "current_monitor",
        "primary_monitor", "monitor_from_point", "available_monitors", "cursor_position", "theme", "is_always_on_top",
        "activity_name", "scene_identifier", "internal_toggle_maximize"}},
  };
  return data;
}

// Only underscores change, and only in identifiers: set_title gives allow-set-title and
// deny-set-title, while the command inside each permission stays set_title.
std::string kebab(std::string_view snake) {
  std::string out(snake);
  for (char& c : out)
    if (c == '_') c = '-';
  return out;
}

}  // namespace

std::vector<Manifest> builtin_manifests() {
  std::vector<Manifest> manifests;
  // The core manifest owns no permissions. Its default set only points at each plugin's default
  // set, so a capability naming core:default expands to every listed plugin's defaults.
  Manifest core{"core", PermissionSet{"default", "", {}}, {}};
  for (const char* plugin : {"path", "event", "window", "webview", "app", "image", "resources", "menu", "tray"})
    core.default_set->members.push_back(std::string("core:") + plugin + ":default");
  manifests.push_back(std::move(core));

  for (const auto& set : command_sets()) {
    // Each plugin manifest is keyed core:<plugin>, which plugin_of strips back to the plugin name.
    // Every plugin manifest gets a default set, even one whose defaults list is empty.
    Manifest m{std::string("core:") + set.plugin, PermissionSet{"default", "", {}}, {}};
    for (const char* command : set.commands) {
      auto id = kebab(command);
      // Each permission allows or denies exactly one command, so granting a single command means
      // naming its allow- permission, as builtin_capability does.
      m.permissions["allow-" + id] = Permission{"allow-" + id, {command}, {}};
      m.permissions["deny-" + id] = Permission{"deny-" + id, {}, {command}};
    }
    // Default members are bare identifiers, so split_reference resolves them in this same
    // manifest.
    for (const char* command : set.defaults) m.default_set->members.push_back("allow-" + kebab(command));
    manifests.push_back(std::move(m));
  }
  return manifests;
}

Capability builtin_capability(const std::string& production_origin) {
  Capability c;
  c.identifier = "main-capability";
  c.local = true;
  // A fixed development server origin plus the production origin passed in. With local set,
  // resolve gives each granting permission three entries: one local and one per URL.
  c.remote_urls = {"http://localhost:3000", production_origin};
  // Only windows labelled exactly "main" are covered. With no web-view patterns, only the window
  // label can make an entry match.
  c.windows = {"main"};
  // Beyond core:default, four window commands that are absent from window's default set are
  // granted one by one. Every command not reached here, such as create_webview, stays ungranted.
  c.permissions = {"core:default", "core:window:allow-close", "core:window:allow-minimize",
                   "core:window:allow-start-dragging", "core:window:allow-toggle-maximize"};
  return c;
}

}  // namespace orvel::acl
