/*
 * Fills the embedded page-script templates by text substitution. page_script looks up a script's
 * text and render_template replaces each placeholder token in turn. The named builders combine the
 * two with this platform's fixed values, such as the path separator and the os name.
 */
#include "bridge/script_render.hpp"

#include <cstdio>
#include <cstdlib>

#include "bridge/embedded_scripts.hpp"
#include "bridge/scripts_text.hpp"

namespace orvel::bridge {
namespace {

constexpr std::string_view kOsName = "windows";
constexpr std::string_view kFetchChannelDataCommand = "plugin:__KIVRA_CHANNEL__|fetch";

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The next search starts after the inserted text. A replacement that contains its own token is
  // therefore not expanded again, and the loop ends.
  for (auto pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size())) {
    text.replace(pos, from.size(), to);
  }
}

// Raw pieces are expressions or statements spliced into other scripts; the
// trailing newline of their files would only add noise.
std::string trimmed(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  return std::string(text);
}

}  // namespace

Placeholder Placeholder::value(std::string name, const Json& value) {
  // Only the JSON text is kept here; the parse form is made at render time.
  return {Kind::Template, std::move(name), to_json_text(value)};
}

Placeholder Placeholder::raw(std::string name, std::string text) {
  return {Kind::Raw, std::move(name), std::move(text)};
}

std::string render_template(std::string_view text, const std::vector<Placeholder>& placeholders) {
  std::string out(text);
  // Each placeholder works on the whole output so far, so tokens inserted by one placeholder are
  // still replaced by the placeholders after it.
  for (const auto& p : placeholders) {
    // Example: the path separator, one backslash, has the four-character JSON text quote,
    // backslash, backslash, quote. parse_form doubles both backslashes for the single-quoted
    // literal, and JSON.parse in the page yields one backslash again.
    if (p.kind == Placeholder::Kind::Template) replace_all(out, "__TEMPLATE_" + p.name + "__", parse_form(p.text));
    else replace_all(out, "__RAW_" + p.name + "__", p.text);
  }
  return out;
}

std::string_view page_script(std::string_view name) {
  const auto& scripts = embedded_scripts();
  auto it = scripts.find(name);
  if (it == scripts.end()) {
    // Prints the missing name before aborting, so the build fault shows which script is missing.
    std::fprintf(stderr, "page script %.*s is not embedded\n", static_cast<int>(name.size()), name.data());
    std::abort();
  }
  return it->second;
}

std::string render_invoke_script(std::string_view invoke_key) {
  return render_template(page_script("invoke"),
                         {
                             Placeholder::raw("process_ipc_message_fn", trimmed(page_script("process-ipc-message-fn"))),
                             Placeholder::value("os_name", Json(kOsName)),
                             Placeholder::value("fetch_channel_data_command", Json(kFetchChannelDataCommand)),
                             Placeholder::value("invoke_key", Json(invoke_key)),
                         });
}

std::string message_port_script() { return std::string(page_script("message-port")); }

std::string path_plugin_script() {
  // The Windows separator and list delimiter, given as JSON values so that the backslash survives
  // both escaping steps.
  return render_template(page_script("path-plugin"),
                         {Placeholder::value("sep", Json("\\")), Placeholder::value("delimiter", Json(";"))});
}

std::string event_plugin_script() {
  return render_template(page_script("event-plugin"),
                         {Placeholder::raw("unregister_listener_function", trimmed(page_script("unregister-listener-fn")))});
}

std::string drag_region_script() {
  return render_template(page_script("drag-region"), {Placeholder::value("os_name", Json(kOsName))});
}

}  // namespace orvel::bridge
