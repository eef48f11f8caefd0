/*
 * Checks the built-in manifests and the table they resolve to for the built-in capability with one
 * production origin. The first test counts each manifest's permissions and fixes the core default
 * set. The others resolve through table() and check which commands are granted, in what entry
 * order, and how lookup matches origin and window.
 */
#include <gtest/gtest.h>

#include "acl/manifest.hpp"

namespace orvel::acl {
namespace {

// EXPECT rather than ASSERT, since gtest's ASSERT macros only work in functions returning void.
std::unique_ptr<AccessTable> table() {
  auto t = resolve(builtin_manifests(), builtin_capability("https://app.orvel.example"));
  EXPECT_TRUE(t) << t.error();
  return std::move(*t);
}

// Window commands expected to be absent from the resolved table, so the default capability grants
// none of them.
const std::vector<std::string> kWindowNotGranted = {
    "create", "center", "destroy", "hide", "show", "maximize", "unmaximize", "unminimize", "request_user_attention",
    "set_always_on_bottom", "set_always_on_top", "set_background_color", "set_badge_count", "set_badge_label",
    "set_closable", "set_content_protected", "set_cursor_grab", "set_cursor_icon", "set_cursor_position",
    "set_cursor_visible", "set_decorations", "set_effects", "set_enabled", "set_focus", "set_focusable",
    "set_fullscreen", "set_icon", "set_ignore_cursor_events", "set_max_size", "set_maximizable", "set_min_size",
    "set_minimizable", "set_overlay_icon", "set_position", "set_progress_bar", "set_resizable", "set_shadow",
    "set_simple_fullscreen", "set_size", "set_size_constraints", "set_skip_taskbar", "set_theme", "set_title",
    "set_title_bar_style", "set_visible_on_all_workspaces", "start_resize_dragging"};

TEST(Manifests, PermissionCountsAndDefaultSets) {
  // Expected permission count per manifest key; "core" carries no permissions of its own, only its
  // default set.
  const std::map<std::string, std::size_t> counts = {
      {"core", 0},        {"core:app", 30}, {"core:event", 8},     {"core:image", 10},    {"core:menu", 44},
      {"core:path", 16},  {"core:resources", 2}, {"core:tray", 24}, {"core:webview", 36}, {"core:window", 156}};
  auto manifests = builtin_manifests();
  ASSERT_EQ(manifests.size(), counts.size());
  for (const auto& m : manifests) {
    EXPECT_EQ(m.permissions.size(), counts.at(m.key)) << m.key;
    for (const auto& [id, permission] : m.permissions) {
      // allow-x-y allows x_y only; deny-x-y denies it only.
      const bool allow = id.rfind("allow-", 0) == 0;
      EXPECT_EQ(permission.allow.size(), allow ? 1u : 0u) << id;
      EXPECT_EQ(permission.deny.size(), allow ? 0u : 1u) << id;
    }
  }
  // Assumes the first manifest is "core"; the member order is compared exactly.
  EXPECT_EQ(manifests[0].default_set->members,
            (std::vector<std::string>{"core:path:default", "core:event:default", "core:window:default",
                                      "core:webview:default", "core:app:default", "core:image:default",
                                      "core:resources:default", "core:menu:default", "core:tray:default"}));
}

TEST(AccessTable, GrantsExactlyTheNinetySixCommands) {
  auto t = table();
  // 96 is the sum of the per-plugin counts below: 8+4+5+22+8+1+12+4+32.
  EXPECT_EQ(t->allowed.size(), 96u);
  EXPECT_TRUE(t->denied.empty());
  EXPECT_FALSE(t->app_acl);

  std::map<std::string, int> per_plugin;
  for (const auto& [key, entries] : t->allowed) {
    ASSERT_EQ(key.rfind("plugin:", 0), 0u) << key;
    // "plugin:window|close" gives substr(7, 13 - 7) = "window", the text between the prefix and
    // the bar.
    per_plugin[key.substr(7, key.find('|') - 7)]++;
    // Local, then the development origin, then the production origin.
    ASSERT_EQ(entries.size(), 3u) << key;
    EXPECT_TRUE(entries[0].local);
    EXPECT_EQ(entries[1].remote->source(), "http://localhost:3000");
    EXPECT_EQ(entries[2].remote->source(), "https://app.orvel.example");
    for (const auto& e : entries) {
      // Every entry is limited to the window labelled "main", with no webview restriction and no
      // scope.
      ASSERT_EQ(e.windows.size(), 1u);
      EXPECT_EQ(e.windows[0]->source(), "main");
      EXPECT_TRUE(e.webviews.empty());
      EXPECT_FALSE(e.scope_id);
    }
  }
  EXPECT_EQ(per_plugin, (std::map<std::string, int>{{"app", 8}, {"event", 4}, {"image", 5}, {"menu", 22}, {"path", 8},
                                                    {"resources", 1}, {"tray", 12}, {"webview", 4}, {"window", 32}}));
  for (const auto& command : kWindowNotGranted) EXPECT_FALSE(t->allowed.count("plugin:window|" + command)) << command;
  // App visibility, data store and theme commands are left out of the grants.
  for (const char* command : {"app_show", "app_hide", "fetch_data_store_identifiers", "remove_data_store",
                              "default_window_icon", "set_app_theme", "set_dock_visibility"})
    EXPECT_FALSE(t->allowed.count(std::string("plugin:app|") + command)) << command;
  // These window commands are granted, unlike the many excluded above.
  for (const char* command : {"close", "minimize", "start_dragging", "toggle_maximize", "internal_toggle_maximize"})
    EXPECT_TRUE(t->allowed.count(std::string("plugin:window|") + command)) << command;
}

// Origins match on scheme, host and port, ignoring path, query and fragment; window labels match
// exactly and case-sensitively; a command with an extra "|x" segment or with no command name finds
// nothing.
TEST(AccessTable, LookupFollowsOriginAndWindow) {
  auto t = table();
  struct Case {
    const char* command;
    Origin origin;
    const char* window;
    bool granted;
  } cases[] = {
      {"plugin:window|title", Origin::Local(), "main", true},
      {"plugin:window|title", Origin::Remote("http://localhost:3000"), "main", true},
      {"plugin:window|title", Origin::Remote("http://localhost:3000/any/path?q=1#x"), "main", true},
      {"plugin:window|title", Origin::Remote("https://app.orvel.example"), "main", true},
      {"plugin:window|title", Origin::Remote("http://localhost:3001"), "main", false},
      {"plugin:window|title", Origin::Remote("https://localhost:3000"), "main", false},
      {"plugin:window|title", Origin::Remote("https://evil.example"), "main", false},
      {"plugin:window|title", Origin::Local(), "other", false},
      {"plugin:window|title", Origin::Local(), "Main", false},
      {"plugin:window|set_title", Origin::Local(), "main", false},
      {"plugin:window|title|x", Origin::Local(), "main", false},
      {"plugin:window", Origin::Local(), "main", false},
      {"plugin:tray|new", Origin::Local(), "main", true},
  };
  for (const auto& c : cases) {
    // The window label is passed as both of the last two arguments; an empty result means no
    // grant.
    auto granted = t->lookup(c.command, c.origin, c.window, c.window);
    EXPECT_EQ(!granted.empty(), c.granted) << c.command << " from " << (c.origin.local ? "local" : c.origin.url)
                                           << " in " << c.window;
  }
}

}  // namespace
}  // namespace orvel::acl
