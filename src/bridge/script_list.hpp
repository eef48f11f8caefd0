#pragma once
// The ordered list of scripts a web view runs at the start of every document.
// The engine adapter puts its message-port script ahead of it.
#include <string>
#include <string_view>
#include <vector>

namespace orvel {
struct Shell;
}

namespace orvel::bridge {

// The values that are not fixed for the run.
struct ScriptListInputs {
  std::string invoke_script;                     // rendered once per run
  bool freeze_prototype = false;                 // configuration switch
  std::vector<std::string> command_set_scripts;  // in registration order, unwrapped
  std::vector<std::string> extra_scripts;        // the web view creator's own
};

std::vector<std::string> build_script_list(const ScriptListInputs& inputs, std::string_view window_label,
                                           std::string_view webview_label, bool https_scheme);

// The same, with the inputs taken from the shell: its invoke script, its
// configuration and the page scripts of its registered command sets.
std::vector<std::string> build_script_list(const Shell& shell, std::string_view window_label,
                                           std::string_view webview_label, bool https_scheme);

// The event initialization piece of the bundle (dispatch function).
std::string event_initialization_script();

}  // namespace orvel::bridge
