/*
 * Builds the `webview` command set: a list of open web views paired with their windows, and the
 * position and size of one web view. Both geometry commands share with_bounds. It picks the target
 * label, hands a lookup to the main thread through the shell, and turns the view's bounds into
 * JSON with the helpers shared with the window set.
 */
#include "commands/webview_commands.hpp"

#include <optional>
#include <string>

#include "app/shell.hpp"
#include "app/window_table.hpp"
#include "bridge/webviews.hpp"
#include "commands/window_commands.hpp"
#include "host/main_thread.hpp"

namespace orvel::commands {
namespace {

using Label = std::optional<std::string>;

// Runs fn(bounds) for the target web view on the main thread. An absent,
// null or empty label means the calling web view.
template <class F>
Outcome with_bounds(Call& call, const Label& label, F fn) {
  const std::string target = label && !label->empty() ? *label : call.caller().webview_label;
  Shell& shell = call.shell();
  if (!shell.main_thread) return fail("the event loop is not running");
  // The lambda captures the target and the shell by reference. Its outcome, including the
  // not-found failure, becomes the command's result.
  return shell.main_thread->call([&]() -> Outcome {
    host::WebView* view = shell.window_table ? shell.window_table->webview(target) : nullptr;
    if (!view) return fail("webview not found");
    return fn(view->bounds());
  });
}

}  // namespace

std::unique_ptr<CommandSet> make_webview_command_set() {
  auto set = std::make_unique<CommandSet>("webview");
  set->async("get_all_webviews", {}, [](Call& call) -> Outcome {
    auto& registry = *call.shell().webviews;
    Json list = Json::array();
    // The list is read from the web view registry directly, without going through the main thread,
    // so a label can lose its window between the two calls.
    for (const auto& label : registry.labels()) {
      auto window = registry.window_of(label);
      if (!window) continue;  // closed meanwhile
      list.push_back(Json{{"window_label", *window}, {"label", label}});
    }
    return list;
  });
  set->async("webview_position", {"label"}, [](Call& call, Label label) -> Outcome {
    return with_bounds(call, label, [](host::WebView::Bounds b) -> Outcome { return position_json({b.x, b.y}); });
  });
  set->async("webview_size", {"label"}, [](Call& call, Label label) -> Outcome {
    return with_bounds(call, label,
                       [](host::WebView::Bounds b) -> Outcome { return size_json({b.width, b.height}); });
  });
  return set;
}

}  // namespace orvel::commands
