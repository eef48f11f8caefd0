#pragma once
// Filling the page-script templates. A template holds placeholders of two
// kinds, each replaced at every occurrence: `__TEMPLATE_<name>__` by an
// expression yielding a JSON value (its parse form), `__RAW_<name>__` by
// script text as it is.
#include <string>
#include <string_view>
#include <vector>

#include "common/json.hpp"

namespace orvel::bridge {

struct Placeholder {
  enum class Kind { Template, Raw };
  Kind kind;
  std::string name;
  std::string text;  // Template: the value's JSON text; Raw: script text

  static Placeholder value(std::string name, const Json& value);
  static Placeholder raw(std::string name, std::string text);
};

// Applies the placeholders in the order given.
std::string render_template(std::string_view text, const std::vector<Placeholder>& placeholders);

// The text of an embedded page script by file name (without ".js"). A missing
// script is a build fault, so this aborts rather than returning nothing.
std::string_view page_script(std::string_view name);

// The invoke script, filled once per run with the run's invoke key.
std::string render_invoke_script(std::string_view invoke_key);

// Sets up window.ipc on top of window.chrome.webview.postMessage, which each
// engine adapter provides in a preamble of its own.
std::string message_port_script();

// The scripts of the path, event and window command sets (unwrapped).
std::string path_plugin_script();
std::string event_plugin_script();
std::string drag_region_script();

}  // namespace orvel::bridge
