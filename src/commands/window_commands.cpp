/*
 * Builds the `window` command set from small wrappers. with_window resolves the target label and
 * runs a lookup on the main thread; window_query turns a getter into a command that answers its
 * value as JSON; window_action turns a mutator into a command that answers null. Commands that
 * need the window system rather than one window still go through with_window, so a missing target
 * window fails them too. The JSON helpers for positions, sizes and monitors are exported for other
 * sets, and screen_coordinate converts page numbers into window-system coordinates.
 */
#include "commands/window_commands.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "app/shell.hpp"
#include "bridge/script_render.hpp"
#include "host/main_thread.hpp"

namespace orvel::commands {
namespace {

using Label = std::optional<std::string>;
using host::NativeWindow;

// Runs fn(window, window system) with the target window on the main thread. An absent, null or
// empty label means the window of the calling page.
template <class F>
Outcome with_window(Call& call, const Label& label, F fn) {
  const std::string target = label && !label->empty() ? *label : call.caller().window_label;
  Shell& shell = call.shell();
  if (!shell.main_thread) return fail("the event loop is not running");
  return shell.main_thread->call([&]() -> Outcome {
    // A missing window system and an unknown label both give the same "window not found" failure.
    NativeWindow* window = shell.windows ? shell.windows->find(target) : nullptr;
    if (!window) return fail("window not found");
    return fn(*window, *shell.windows);
  });
}

// A command of the form `name {label}` answering fn(window).
template <class F>
void window_query(CommandSet& set, const char* name, F fn) {
  // fn is copied into the command's closure, so it lives as long as the registered command. The
  // inner lambda borrows it by reference for the main-thread call.
  set.async(name, {"label"}, [fn](Call& call, Label label) -> Outcome {
    return with_window(call, label, [&](NativeWindow& window, host::WindowSystem&) -> Outcome {
      return Json(fn(window));
    });
  });
}

// Like window_query, but for commands run for their effect: fn's return value, if any, is
// discarded and the page gets null.
template <class F>
void window_action(CommandSet& set, const char* name, F fn) {
  set.async(name, {"label"}, [fn](Call& call, Label label) -> Outcome {
    return with_window(call, label, [&](NativeWindow& window, host::WindowSystem&) -> Outcome {
      fn(window);
      return Json(nullptr);
    });
  });
}

// The same {x, y} shape as position_json, but for the cursor position type.
Json cursor_json(host::CursorPosition position) { return Json{{"x", position.x}, {"y", position.y}}; }

// Any theme other than Dark is reported as "light".
Json theme_json(host::Theme theme) { return theme == host::Theme::Dark ? "dark" : "light"; }

void add_geometry(CommandSet& set) {
  // Positions come back as {x, y} objects and sizes as {width, height} objects, through the shared
  // helpers.
  window_query(set, "scale_factor", [](NativeWindow& w) { return Json(w.scale_factor()); });
  window_query(set, "inner_position", [](NativeWindow& w) { return position_json(w.inner_position()); });
  window_query(set, "outer_position", [](NativeWindow& w) { return position_json(w.outer_position()); });
  window_query(set, "inner_size", [](NativeWindow& w) { return size_json(w.inner_size()); });
  window_query(set, "outer_size", [](NativeWindow& w) { return size_json(w.outer_size()); });
}

void add_state(CommandSet& set) {
  window_query(set, "is_fullscreen", [](NativeWindow& w) { return w.is_fullscreen(); });
  window_query(set, "is_minimized", [](NativeWindow& w) { return w.is_minimized(); });
  window_query(set, "is_maximized", [](NativeWindow& w) { return w.is_maximized(); });
  window_query(set, "is_focused", [](NativeWindow& w) { return w.is_focused(); });
  window_query(set, "is_decorated", [](NativeWindow& w) { return w.is_decorated(); });
  window_query(set, "is_resizable", [](NativeWindow& w) { return w.is_resizable(); });
  window_query(set, "is_maximizable", [](NativeWindow& w) { return w.is_maximizable(); });
  window_query(set, "is_minimizable", [](NativeWindow& w) { return w.is_minimizable(); });
  window_query(set, "is_closable", [](NativeWindow& w) { return w.is_closable(); });
  window_query(set, "is_visible", [](NativeWindow& w) { return w.is_visible(); });
  window_query(set, "is_enabled", [](NativeWindow& w) { return w.is_enabled(); });
  window_query(set, "is_always_on_top", [](NativeWindow& w) { return w.is_always_on_top(); });
  // title answers a JSON string; the is_* queries answer JSON booleans.
  window_query(set, "title", [](NativeWindow& w) { return w.title(); });
  window_query(set, "theme", [](NativeWindow& w) { return theme_json(w.theme()); });
}

void add_monitors(CommandSet& set) {
  window_query(set, "current_monitor", [](NativeWindow& w) { return monitor_json(w.current_monitor()); });
  // This command and the ones after it ask the window system rather than the window, yet they
  // still require the labelled window to exist.
  set.async("primary_monitor", {"label"}, [](Call& call, Label label) -> Outcome {
    return with_window(call, label, [&](NativeWindow&, host::WindowSystem& windows) -> Outcome { return monitor_json(windows.primary_monitor()); });
  });
  set.async("available_monitors", {"label"}, [](Call& call, Label label) -> Outcome {
    return with_window(call, label, [&](NativeWindow&, host::WindowSystem& windows) -> Outcome {
      Json list = Json::array();
      for (const auto& monitor : windows.available_monitors()) list.push_back(monitor_json(monitor));
      return list;
    });
  });
  set.async("monitor_from_point", {"label", "x", "y"}, [](Call& call, Label label, double x, double y) -> Outcome {
    return with_window(call, label, [&](NativeWindow&, host::WindowSystem& windows) -> Outcome {
      // Page numbers arrive as doubles and are clamped and truncated first, so x = 1919.9 is
      // looked up as 1919.
      return monitor_json(windows.monitor_from_point(screen_coordinate(x), screen_coordinate(y)));
    });
  });
  set.async("cursor_position", {"label"}, [](Call& call, Label label) -> Outcome {
    return with_window(call, label, [&](NativeWindow&, host::WindowSystem& windows) -> Outcome {
      auto position = windows.cursor_position();
      // A failure from the window system reaches the page as its message.
      if (!position) return fail(position.error());
      return cursor_json(*position);
    });
  });
}

void add_actions(CommandSet& set) {
  // The close-request protocol decides; a kept-open window answers null too.
  window_action(set, "close", [](NativeWindow& w) { w.close_request(); });
  window_action(set, "minimize", [](NativeWindow& w) { w.minimize(); });
  window_action(set, "toggle_maximize", [](NativeWindow& w) {
    if (w.is_maximized()) w.unmaximize();
    else w.maximize();
  });
  // The double press on a drag region respects what the window allows.
  window_action(set, "internal_toggle_maximize", [](NativeWindow& w) {
    // A fixed-size window ignores the double press entirely. A maximized window can always be
    // restored, but maximizing also needs is_maximizable.
    if (!w.is_resizable()) return;
    if (w.is_maximized()) w.unmaximize();
    else if (w.is_maximizable()) w.maximize();
  });
  set.async("start_dragging", {"label"}, [](Call& call, Label label) -> Outcome {
    return with_window(call, label, [](NativeWindow& w, host::WindowSystem&) -> Outcome {
      auto started = w.start_dragging();
      if (!started) return fail(started.error());
      return Json(nullptr);
    });
  });
}

}  // namespace

// The key order of the objects built below is kept by the ordered Json type and reaches the page
// as written.
Json position_json(host::PhysicalPosition position) { return Json{{"x", position.x}, {"y", position.y}}; }

Json size_json(host::PhysicalSize size) { return Json{{"width", size.width}, {"height", size.height}}; }

// An absent monitor gives JSON null, and an absent name gives a null name field, so a present
// monitor always carries the same keys.
Json monitor_json(const std::optional<host::Monitor>& monitor) {
  if (!monitor) return nullptr;
  return Json{{"name", monitor->name ? Json(*monitor->name) : Json(nullptr)},
              {"size", size_json(monitor->size)},
              {"position", position_json(monitor->position)},
              {"workArea", {{"position", position_json(monitor->work_area.position)},
                            {"size", size_json(monitor->work_area.size)}}},
              {"scaleFactor", monitor->scale_factor}};
}

// Worked values: 3.9 gives 3, -3.9 gives -3, 1e12 gives 2147483647, negative infinity gives
// -2147483648, NaN gives 0.
std::int32_t screen_coordinate(double value) {
  // NaN is handled first because fmax(NaN, lowest) would yield lowest, turning NaN into the
  // minimum instead of 0.
  if (std::isnan(value)) return 0;
  constexpr double lowest = std::numeric_limits<std::int32_t>::min();
  constexpr double highest = std::numeric_limits<std::int32_t>::max();
  // Both bounds are exactly representable as doubles, so after clamping the truncated value always
  // fits the int32 cast.
  return static_cast<std::int32_t>(std::trunc(std::fmin(std::fmax(value, lowest), highest)));
}

std::unique_ptr<CommandSet> make_window_command_set() {
  auto set = std::make_unique<CommandSet>("window");
  add_geometry(*set);
  add_state(*set);
  add_monitors(*set);
  add_actions(*set);
  // This command needs no target window. Without a window system it answers an empty list.
  set->async("get_all_windows", {}, [](Call& call) -> Outcome {
    Shell& shell = call.shell();
    if (!shell.main_thread) return fail("the event loop is not running");
    return shell.main_thread->call([&]() -> Outcome {
      Json labels = Json::array();
      if (shell.windows)
        for (auto& label : shell.windows->labels()) labels.push_back(label);
      return labels;
    });
  });
  // The drag-region script is the built-in caller of start_dragging and
  // internal_toggle_maximize.
  set->set_page_script(bridge::drag_region_script());
  return set;
}

}  // namespace orvel::commands
