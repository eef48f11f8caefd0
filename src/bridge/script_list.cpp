/*
 * Assembles the scripts a web view runs at document start, in a fixed order: bootstrap, the run's
 * invoke script, the window and web view labels, the initialization bundle, each command set's
 * page script, then the creator's extra scripts. The bundle is rendered from four templates, whose
 * finished text is spliced into the init-bundle template. The shell overload only gathers inputs
 * and defers to the input overload, which needs no shell.
 */
#include "bridge/script_list.hpp"

#include "app/shell.hpp"
#include "bridge/script_render.hpp"
#include "commands/registry.hpp"
#include "common/json.hpp"

namespace orvel::bridge {
namespace {

std::string bootstrap_script() { return std::string(page_script("bootstrap")); }

std::string metadata_script(std::string_view window_label, std::string_view webview_label) {
  // Each label is spliced as a JSON string literal, so a label such as main appears in the script
  // as a quoted string rather than as an identifier.
  return render_template(page_script("metadata"),
                         {
                             Placeholder::raw("window_label", json_string_literal(window_label)),
                             Placeholder::raw("webview_label", json_string_literal(webview_label)),
                         });
}

std::string initialization_bundle(bool freeze_prototype, bool https_scheme) {
  Json pattern = Json::object();
  pattern["pattern"] = "brownfield";
  // As a Template value, the pattern object reaches the script as a JSON.parse call over its JSON
  // text.
  const std::string pattern_script = render_template(page_script("pattern"), {Placeholder::value("pattern", pattern)});
  const std::string ipc_script =
      render_template(page_script("ipc"), {Placeholder::value("isolation_origin", Json(""))});
  const std::string core_script = render_template(
      page_script("core"), {
                               Placeholder::value("os_name", Json("windows")),
                               Placeholder::value("protocol_scheme", Json(https_scheme ? "https" : "http")),
                           });
  // The subscripts are rendered first and then spliced raw. With freeze_prototype off, its
  // placeholder becomes empty text, so the bundle simply omits that piece.
  return render_template(
      page_script("init-bundle"),
      {
          Placeholder::raw("freeze_prototype", freeze_prototype ? std::string(page_script("freeze-prototype")) : ""),
          Placeholder::raw("pattern_script", pattern_script),
          Placeholder::raw("ipc_script", ipc_script),
          Placeholder::raw("core_script", core_script),
          Placeholder::raw("event_initialization_script", event_initialization_script()),
      });
}

// Each command set script runs in its own function scope, so its top-level declarations cannot
// clash with those of another set.
std::string wrapped(const std::string& script) { return "(function () { " + script + " })();"; }

}  // namespace

std::string event_initialization_script() { return std::string(page_script("event-init")); }

std::vector<std::string> build_script_list(const ScriptListInputs& inputs, std::string_view window_label,
                                           std::string_view webview_label, bool https_scheme) {
  std::vector<std::string> list;
  list.push_back(bootstrap_script());
  list.push_back(inputs.invoke_script);
  list.push_back(metadata_script(window_label, webview_label));
  list.push_back(initialization_bundle(inputs.freeze_prototype, https_scheme));
  for (const auto& script : inputs.command_set_scripts) list.push_back(wrapped(script));
  // The creator's extra scripts are added exactly as given, without wrapping.
  for (const auto& script : inputs.extra_scripts) list.push_back(script);
  return list;
}

std::vector<std::string> build_script_list(const Shell& shell, std::string_view window_label,
                                           std::string_view webview_label, bool https_scheme) {
  ScriptListInputs inputs;
  inputs.invoke_script = shell.invoke_script;
  inputs.freeze_prototype = shell.context.config.freeze_prototype;
  // Without a registry no command set scripts are added. Sets without a page script are skipped,
  // the rest keep the registry's order, and extra_scripts stays empty on this path.
  if (shell.command_sets) {
    for (const auto& set : shell.command_sets->sets()) {
      if (set->page_script()) inputs.command_set_scripts.push_back(*set->page_script());
    }
  }
  return build_script_list(inputs, window_label, webview_label, https_scheme);
}

}  // namespace orvel::bridge
