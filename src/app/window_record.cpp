/*
 * Decodes a window record from JSON text through a table of fields, each pairing a camelCase key
 * with a setter that reads and type-checks one value into a WindowRecord member. Every accepted
 * spelling maps to its field: camelCase, kebab-case where the field allows it, and one snake_case
 * alias. The decoder walks the top-level keys in text order, rejecting unknown or repeated fields,
 * and applies each setter to a record that starts from its member defaults, so keys left out keep
 * those defaults.
 */
#include "app/window_record.hpp"

#include <functional>
#include <set>
#include <vector>

#include "commands/args.hpp"

namespace orvel::app {
namespace {

using commands::invalid_type;
using commands::invalid_value;

// ---- value readers: the texts read like a standard JSON value reader's ----

Expected<bool> read_bool(const Json& v) {
  if (v.is_boolean()) return v.get<bool>();
  return invalid_type(v, "a boolean");
}

Expected<double> read_f64(const Json& v) {
  if (v.is_number()) return v.get<double>();
  return invalid_type(v, "f64");
}

Expected<std::string> read_string(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  return invalid_type(v, "a string");
}

Expected<std::uint32_t> read_u32(const Json& v) {
  // Accepts only unsigned integers up to 4294967295. Negative or larger integers are reported as
  // invalid values, and anything else (floats, strings, null) as the wrong type.
  if (v.is_number_unsigned() && v.get<std::uint64_t>() <= 0xFFFFFFFFull) return v.get<std::uint32_t>();
  if (v.is_number_integer() && !v.is_number_unsigned()) return invalid_value(v, "u32");
  if (v.is_number_unsigned()) return invalid_value(v, "u32");
  return invalid_type(v, "u32");
}

// Returns the text when it equals one of the names exactly, case included. Otherwise the message
// lists the names: {"light", "dark"} with "blue" gives "unknown variant `blue`, expected `light`
// or `dark`", and three names give "expected one of `Visible`, `Transparent` or `Overlay`".
Expected<std::string> read_variant(const Json& v, std::initializer_list<std::string_view> variants) {
  if (!v.is_string()) return invalid_type(v, "a string");
  auto text = v.get<std::string>();
  for (auto name : variants)
    if (text == name) return text;
  std::string expected;
  std::size_t i = 0;
  for (auto name : variants) {
    if (i) expected += (i + 1 == variants.size()) ? " or " : ", ";
    expected += "`" + std::string(name) + "`";
    ++i;
  }
  return fail("unknown variant `" + text + "`, expected " + (variants.size() > 2 ? "one of " : "") + expected);
}

// Gives the value of one hex digit in either case, or -1 for any other character, which read_color
// uses to reject the string.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Colours: "#RGB", "#RRGGBB", "#RRGGBBAA", [r, g, b], [r, g, b, a] or
// {"red", "green", "blue", "alpha"}.
Expected<Color> read_color(const Json& v) {
  if (v.is_string()) {
    auto s = v.get<std::string>();
    // The leading '#' is optional, so "f80" and "#f80" read the same.
    if (!s.empty() && s[0] == '#') s.erase(0, 1);
    std::vector<int> digits;
    for (char c : s) digits.push_back(hex_digit(c));
    bool all_hex = std::all_of(digits.begin(), digits.end(), [](int d) { return d >= 0; });
    // The short form repeats each digit: "#f80" gives 0xf*17=255, 0x8*17=136 and 0, with alpha
    // 255.
    if (all_hex && digits.size() == 3)
      return Color{std::uint8_t(digits[0] * 17), std::uint8_t(digits[1] * 17), std::uint8_t(digits[2] * 17), 255};
    if (all_hex && (digits.size() == 6 || digits.size() == 8)) {
      // Each pair of digits forms one byte, high digit first: "#336699cc" gives 0x33, 0x66, 0x99
      // and alpha 0xcc, and six digits leave alpha at 255.
      auto byte = [&](int i) { return std::uint8_t(digits[i] * 16 + digits[i + 1]); };
      return Color{byte(0), byte(2), byte(4), digits.size() == 8 ? byte(6) : std::uint8_t(255)};
    }
    // Any other length, an empty string or a non-hex character is an invalid value, not a type
    // error.
    return invalid_value(v, "a color");
  }
  // A channel must be an unsigned integer up to 255: 256 or -1 are invalid values, while 1.5 or
  // "1" are the wrong type.
  auto channel = [](const Json& c) -> Expected<std::uint8_t> {
    if (c.is_number_unsigned() && c.get<std::uint64_t>() <= 255) return c.get<std::uint8_t>();
    if (c.is_number_integer()) return invalid_value(c, "u8");
    return invalid_type(c, "u8");
  };
  if (v.is_array()) {
    // With three entries, alpha keeps the 255 preset in parts.
    if (v.size() != 3 && v.size() != 4) return invalid_value(v, "a color");
    std::uint8_t parts[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i < v.size(); ++i) {
      auto c = channel(v[i]);
      if (!c) return fail(c.error());
      parts[i] = *c;
    }
    return Color{parts[0], parts[1], parts[2], parts[3]};
  }
  if (v.is_object()) {
    Color color;
    const std::pair<const char*, std::uint8_t*> members[] = {
        {"red", &color.r}, {"green", &color.g}, {"blue", &color.b}, {"alpha", &color.a}};
    // Red, green and blue are required and alpha defaults to 255; members other than these four
    // are never looked at.
    for (auto [name, target] : members) {
      auto it = v.find(name);
      if (it == v.end()) {
        if (std::string_view(name) == "alpha") continue;
        return fail(std::string("missing field `") + name + "`");
      }
      auto c = channel(*it);
      if (!c) return fail(c.error());
      *target = *c;
    }
    return color;
  }
  return invalid_type(v, "a color");
}

// ---- the field table ----

using Setter = std::function<Expected<void>(WindowRecord&, const Json&)>;

template <class T, class Reader>
Setter set_plain(T WindowRecord::*member, Reader read) {
  // Captures the member pointer and reader by value. On a read error the member is left unchanged
  // and the reader's message is returned as it is.
  return [member, read](WindowRecord& r, const Json& v) -> Expected<void> {
    auto value = read(v);
    if (!value) return fail(value.error());
    r.*member = std::move(*value);
    return {};
  };
}

// Optional fields take null as "absent".
template <class T, class Reader>
Setter set_optional(std::optional<T> WindowRecord::*member, Reader read) {
  return [member, read](WindowRecord& r, const Json& v) -> Expected<void> {
    // Null clears the member, so an explicit null and a missing key both leave it empty, since
    // optional members start empty.
    if (v.is_null()) {
      (r.*member).reset();
      return {};
    }
    auto value = read(v);
    if (!value) return fail(value.error());
    r.*member = std::move(*value);
    return {};
  };
}

// Accepts any JSON value unchanged, for members kept as raw JSON.
Expected<Json> read_any(const Json& v) { return v; }

struct Field {
  std::string name;  // camelCase, the name in messages
  // Says whether the kebab-case form of name is also accepted; only windowClassname has it off.
  bool kebab_alias;
  Setter set;
};

const std::vector<Field>& fields() {
  using R = WindowRecord;
  // Built once on the first call and never modified afterwards, so the Field pointers handed out
  // by spellings stay valid for the life of the program.
  static const std::vector<Field> table = {
      {"label", true, set_plain(&R::label, read_string)},
      {"create", true, set_plain(&R::create, read_bool)},
      {"url", true, set_plain(&R::url, read_string)},
      {"userAgent", true, set_optional(&R::user_agent, read_string)},
      {"dragDropEnabled", true, set_plain(&R::drag_drop_enabled, read_bool)},
      {"center", true, set_plain(&R::center, read_bool)},
      {"x", true, set_optional(&R::x, read_f64)},
      {"y", true, set_optional(&R::y, read_f64)},
      {"width", true, set_plain(&R::width, read_f64)},
      {"height", true, set_plain(&R::height, read_f64)},
      {"minWidth", true, set_optional(&R::min_width, read_f64)},
      {"minHeight", true, set_optional(&R::min_height, read_f64)},
      {"maxWidth", true, set_optional(&R::max_width, read_f64)},
      {"maxHeight", true, set_optional(&R::max_height, read_f64)},
      {"preventOverflow", true,
       set_optional(&R::prevent_overflow,
                    [](const Json& v) -> Expected<std::variant<bool, Margin>> {
                      // Untagged: either a boolean, or an object whose width and height are both
                      // required u32 values. Any other kind gets the untagged-enum message rather
                      // than a type error.
                      if (v.is_boolean()) return std::variant<bool, Margin>(v.get<bool>());
                      if (v.is_object()) {
                        Margin m;
                        for (auto [name, target] : {std::pair{"width", &m.width}, std::pair{"height", &m.height}}) {
                          auto it = v.find(name);
                          if (it == v.end()) return fail(std::string("missing field `") + name + "`");
                          auto n = read_u32(*it);
                          if (!n) return fail(n.error());
                          *target = *n;
                        }
                        return std::variant<bool, Margin>(m);
                      }
                      return fail("data did not match any variant of untagged enum PreventOverflowConfig");
                    })},
      {"resizable", true, set_plain(&R::resizable, read_bool)},
      {"maximizable", true, set_plain(&R::maximizable, read_bool)},
      {"minimizable", true, set_plain(&R::minimizable, read_bool)},
      {"closable", true, set_plain(&R::closable, read_bool)},
      {"title", true, set_plain(&R::title, read_string)},
      {"fullscreen", true, set_plain(&R::fullscreen, read_bool)},
      {"focus", true, set_plain(&R::focus, read_bool)},
      {"focusable", true, set_plain(&R::focusable, read_bool)},
      {"transparent", true, set_plain(&R::transparent, read_bool)},
      {"maximized", true, set_plain(&R::maximized, read_bool)},
      {"visible", true, set_plain(&R::visible, read_bool)},
      {"decorations", true, set_plain(&R::decorations, read_bool)},
      {"alwaysOnBottom", true, set_plain(&R::always_on_bottom, read_bool)},
      {"alwaysOnTop", true, set_plain(&R::always_on_top, read_bool)},
      {"visibleOnAllWorkspaces", true, set_plain(&R::visible_on_all_workspaces, read_bool)},
      {"contentProtected", true, set_plain(&R::content_protected, read_bool)},
      {"skipTaskbar", true, set_plain(&R::skip_taskbar, read_bool)},
      {"windowClassname", false, set_optional(&R::window_classname, read_string)},
      {"theme", true,
       set_optional(&R::theme, [](const Json& v) { return read_variant(v, {"light", "dark"}); })},
      {"titleBarStyle", true,
       set_optional(&R::title_bar_style,
                    [](const Json& v) { return read_variant(v, {"Visible", "Transparent", "Overlay"}); })},
      {"trafficLightPosition", true, set_optional(&R::traffic_light_position, read_any)},
      {"hiddenTitle", true, set_plain(&R::hidden_title, read_bool)},
      {"acceptFirstMouse", true, set_plain(&R::accept_first_mouse, read_bool)},
      {"tabbingIdentifier", true, set_optional(&R::tabbing_identifier, read_string)},
      {"additionalBrowserArgs", true, set_optional(&R::additional_browser_args, read_string)},
      {"shadow", true, set_plain(&R::shadow, read_bool)},
      {"windowEffects", true,
       set_optional(&R::window_effects,
                    [](const Json& v) -> Expected<Json> {
                      // Only the value's kind is checked; the object's contents are kept as raw
                      // JSON without checks.
                      if (!v.is_object()) return invalid_type(v, "struct WindowEffectsConfig");
                      return v;
                    })},
      {"incognito", true, set_plain(&R::incognito, read_bool)},
      {"parent", true, set_optional(&R::parent, read_string)},
      {"proxyUrl", true, set_optional(&R::proxy_url, read_string)},
      {"zoomHotkeysEnabled", true, set_plain(&R::zoom_hotkeys_enabled, read_bool)},
      {"browserExtensionsEnabled", true, set_plain(&R::browser_extensions_enabled, read_bool)},
      {"useHttpsScheme", true, set_plain(&R::use_https_scheme, read_bool)},
      {"devtools", true, set_optional(&R::devtools, read_bool)},
      {"backgroundColor", true, set_optional(&R::background_color, read_color)},
      {"backgroundThrottling", true,
       set_optional(&R::background_throttling,
                    [](const Json& v) { return read_variant(v, {"disabled", "suspend", "throttle"}); })},
      {"javascriptDisabled", true, set_plain(&R::javascript_disabled, read_bool)},
      {"allowLinkPreview", true, set_plain(&R::allow_link_preview, read_bool)},
      {"disableInputAccessoryView", true, set_plain(&R::disable_input_accessory_view, read_bool)},
      {"activityName", true, set_optional(&R::activity_name, read_string)},
      {"createdByActivityName", true, set_optional(&R::created_by_activity_name, read_string)},
      {"requestedBySceneIdentifier", true, set_optional(&R::requested_by_scene_identifier, read_string)},
      {"dataDirectory", true, set_optional(&R::data_directory, read_string)},
      {"dataStoreIdentifier", true, set_optional(&R::data_store_identifier, read_string)},
      {"scrollBarStyle", true,
       set_optional(&R::scroll_bar_style, [](const Json& v) { return read_variant(v, {"default", "fluentOverlay"}); })},
      {"generalAutofillEnabled", true, set_plain(&R::general_autofill_enabled, read_bool)},
  };
  return table;
}

// Inserts '-' before each ASCII capital and lowercases it: "minWidth" gives "min-width" and
// "userAgent" gives "user-agent", while single-word names come out unchanged.
std::string kebab_case(std::string_view camel) {
  std::string out;
  for (char c : camel) {
    if (c >= 'A' && c <= 'Z') {
      out += '-';
      out += char(c + 32);
    } else {
      out += c;
    }
  }
  return out;
}

// Every accepted spelling → the field it names.
const std::map<std::string, const Field*, std::less<>>& spellings() {
  // A single-word name has the same camelCase and kebab-case spelling, so the second assignment
  // only rewrites the same entry.
  static const auto table = [] {
    std::map<std::string, const Field*, std::less<>> map;
    for (const auto& field : fields()) {
      map[field.name] = &field;
      if (field.kebab_alias) map[kebab_case(field.name)] = &field;
    }
    // disableInputAccessoryView is the only field that also accepts a snake_case spelling.
    for (const auto& field : fields())
      if (field.name == "disableInputAccessoryView") map["disable_input_accessory_view"] = &field;
    return map;
  }();
  return table;
}

const std::string& expected_keys() {
  // Lists only the camelCase names, in table order, as "`label`, `create`, ...", so aliases never
  // appear in the unknown-field message.
  static const std::string text = [] {
    std::string list;
    for (const auto& field : fields()) list += (list.empty() ? "`" : ", `") + field.name + "`";
    return list;
  }();
  return text;
}

}  // namespace

Expected<WindowRecord> decode_window_record(std::string_view json_text) {
  auto tree = parse_json(json_text);
  if (!tree) return fail(tree.error());
  // A top-level value that is not an object fails with a wrong-type error before any key is read.
  if (!tree->is_object()) return invalid_type(*tree, "struct WindowConfig");

  // The parsed tree keeps one value per key; the key order with repeats comes
  // from a second pass over the text.
  std::vector<std::string> keys;
  // The callback returns false for every event, so this pass builds nothing and its result is
  // unused. It only records the top-level keys, including repeats that the first parse folded
  // together.
  Json discarded = Json::parse(json_text.begin(), json_text.end(), [&keys](int depth, Json::parse_event_t event, Json& parsed) {
    if (event == Json::parse_event_t::key && depth == 1) keys.push_back(parsed.get<std::string>());
    return false;  // only the keys are wanted from this pass
  });

  WindowRecord record;
  // Tracks fields rather than spellings, so "minWidth" followed by "min-width" counts as a repeat
  // of the same field.
  std::set<const Field*> seen;
  // Keys are handled in text order and the first failure wins, so an error from an earlier key
  // hides a later unknown or repeated key.
  for (const auto& key : keys) {
    auto it = spellings().find(key);
    if (it == spellings().end()) return fail("unknown field `" + key + "`, expected one of " + expected_keys());
    const Field* field = it->second;
    // The message names the field by its camelCase name, whichever spelling was repeated.
    if (!seen.insert(field).second) return fail("duplicate field `" + field->name + "`");
    // The value is taken from the parsed tree under the spelling actually used in the text.
    if (auto set = field->set(record, (*tree)[key]); !set) return fail(set.error());
  }
  return record;
}

}  // namespace orvel::app
