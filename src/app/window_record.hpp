#pragma once
// The window record: one window and the web view inside it. The same shape
// decodes the options a page passes for a new window, so its keys, aliases,
// defaults and error texts are part of the page contract.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "common/expected.hpp"
#include "common/json.hpp"

namespace orvel::app {

struct Color {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Color&) const = default;
};

struct Margin {
  std::uint32_t width = 0, height = 0;
  bool operator==(const Margin&) const = default;
};

struct WindowRecord {
  std::string label = "main";
  bool create = true;
  std::string url = "index.html";
  std::optional<std::string> user_agent;
  bool drag_drop_enabled = true;
  bool center = false;
  std::optional<double> x, y;
  double width = 800, height = 600;
  std::optional<double> min_width, min_height, max_width, max_height;
  std::optional<std::variant<bool, Margin>> prevent_overflow;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  std::string title = "Kivra App";
  bool fullscreen = false;
  bool focus = true;
  bool focusable = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool always_on_bottom = false;
  bool always_on_top = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool skip_taskbar = false;
  std::optional<std::string> window_classname;
  std::optional<std::string> theme;  // "light" or "dark"
  std::optional<std::string> title_bar_style;
  std::optional<Json> traffic_light_position;
  bool hidden_title = false;
  bool accept_first_mouse = false;
  std::optional<std::string> tabbing_identifier;
  std::optional<std::string> additional_browser_args;
  bool shadow = true;
  std::optional<Json> window_effects;
  bool incognito = false;
  std::optional<std::string> parent;
  std::optional<std::string> proxy_url;
  bool zoom_hotkeys_enabled = false;
  bool browser_extensions_enabled = false;
  bool use_https_scheme = false;
  std::optional<bool> devtools;
  std::optional<Color> background_color;
  std::optional<std::string> background_throttling;
  bool javascript_disabled = false;
  bool allow_link_preview = true;
  bool disable_input_accessory_view = false;
  std::optional<std::string> activity_name;
  std::optional<std::string> created_by_activity_name;
  std::optional<std::string> requested_by_scene_identifier;
  std::optional<std::string> data_directory;
  std::optional<std::string> data_store_identifier;
  std::optional<std::string> scroll_bar_style;
  bool general_autofill_enabled = true;
};

// Decodes a window record from JSON text. A repeated key (also in another
// form, like minWidth and min-width), an unknown key or a value of the wrong
// kind rejects the whole record with the reader's message.
Expected<WindowRecord> decode_window_record(std::string_view json_text);

}  // namespace orvel::app
