/*
 * Simulates a native window system in memory so tests can drive the shell without real windows.
 * FakeWindowSystem owns every FakeWindow through a vector of unique pointers. Each window keeps a
 * reference back to the system, so destroy() goes through the system's remove(). remove() erases
 * the window, runs its on_destroyed callback, and records exit code 0 once the last window is
 * gone, unless a quit code was already set. A close request is handed to the shell's
 * on_close_requested callback when one is set; otherwise the window is destroyed at once. Monitor
 * queries use a plain list that starts with one primary monitor.
 */
#pragma once
// A window system for unit tests: windows are plain records whose state a
// test sets and reads, actions apply at once, and the test raises the native
// events (resize, close request, drags, ...) through the callbacks the shell
// gave each window.
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/window_system.hpp"

namespace orvel::testing {

class FakeWindowSystem;

class FakeWindow : public host::NativeWindow {
 public:
  // Copies the record's flags into the public state fields. The inner size is the record size
  // times scale, which is still its default of 1.0 here, so a 1024x768 record gives an inner size
  // of {1024, 768}; fractions are truncated.
  FakeWindow(FakeWindowSystem& system, const app::WindowRecord& record, host::WindowCallbacks callbacks)
      : system_(system), record(record), callbacks(std::move(callbacks)), label_(record.label), title_(record.title) {
    resizable = record.resizable;
    maximizable = record.maximizable;
    minimizable = record.minimizable;
    closable = record.closable;
    decorated = record.decorations;
    inner = {static_cast<std::uint32_t>(record.width * scale), static_cast<std::uint32_t>(record.height * scale)};
  }

  const std::string& label() const override { return label_; }
  host::NativeParent native_parent() override { return {this}; }
  void set_callbacks(host::WindowCallbacks c) override { callbacks = std::move(c); }

  double scale_factor() const override { return scale; }
  host::PhysicalPosition inner_position() const override { return position; }
  // No frame is modelled, so the outer position and size always equal the inner ones.
  host::PhysicalPosition outer_position() const override { return position; }
  host::PhysicalSize inner_size() const override { return inner; }
  host::PhysicalSize outer_size() const override { return inner; }
  // Defined after FakeWindowSystem is complete; it always reports the system's primary monitor.
  std::optional<host::Monitor> current_monitor() const override;

  bool is_fullscreen() const override { return fullscreen; }
  bool is_minimized() const override { return minimized; }
  bool is_maximized() const override { return maximized; }
  bool is_focused() const override { return focused; }
  bool is_decorated() const override { return decorated; }
  bool is_resizable() const override { return resizable; }
  bool is_maximizable() const override { return maximizable; }
  bool is_minimizable() const override { return minimizable; }
  bool is_closable() const override { return closable; }
  bool is_visible() const override { return visible; }
  bool is_enabled() const override { return enabled; }
  bool is_always_on_top() const override { return always_on_top; }
  std::string title() const override { return title_; }
  host::Theme theme() const override { return theme_value; }

  void minimize() override { minimized = true; }
  void unminimize() override { minimized = false; }
  void maximize() override { maximized = true; }
  void unmaximize() override { maximized = false; }
  void show() override { visible = true; }
  void hide() override { visible = false; }
  void set_focus() override { focused = true; }
  void set_title(const std::string& t) override { title_ = t; }
  // Counts every request. With a close callback set, the window stays open until the shell
  // decides, for example by calling destroy().
  void close_request() override {
    ++close_requests;
    if (callbacks.on_close_requested) callbacks.on_close_requested();
    else destroy();
  }
  void destroy() override;
  // drags_started counts attempts that failed through drag_error as well as successful ones.
  Expected<void> start_dragging() override {
    ++drags_started;
    if (drag_error) return fail(*drag_error);
    return {};
  }

  // These fields are public so a test can set or inspect a window's state directly, without going
  // through the interface.
  FakeWindowSystem& system_;
  app::WindowRecord record;
  host::WindowCallbacks callbacks;
  double scale = 1.0;
  host::PhysicalPosition position{320, 140};
  host::PhysicalSize inner{800, 600};
  bool fullscreen = false, minimized = false, maximized = false, focused = true, decorated = true;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool visible = true, enabled = true, always_on_top = false;
  host::Theme theme_value = host::Theme::Dark;
  int close_requests = 0;
  int drags_started = 0;
  std::optional<std::string> drag_error;

 private:
  std::string label_;
  std::string title_;
};

class FakeWindowSystem : public host::WindowSystem {
 public:
  // Starts with a single primary monitor whose work area is 40 pixels shorter than its full
  // height.
  FakeWindowSystem() {
    host::Monitor primary;
    primary.name = "\\\\.\\DISPLAY1";
    primary.size = {1920, 1080};
    primary.work_area = {{0, 0}, {1920, 1040}};
    monitors.push_back(primary);
  }

  Expected<host::NativeWindow*> create_window(const app::WindowRecord& record,
                                              host::WindowCallbacks callbacks) override {
    // A label that is already in use is rejected. This keeps labels unique, which find(), window()
    // and remove() depend on.
    if (fail_creation) return fail(*fail_creation);
    if (find(record.label)) return fail("a window labelled " + record.label + " exists");
    auto window = std::make_unique<FakeWindow>(*this, record, std::move(callbacks));
    // Ownership stays in `windows`. The returned pointer stays valid until remove() takes the
    // window out.
    auto* raw = window.get();
    windows.push_back(std::move(window));
    return static_cast<host::NativeWindow*>(raw);
  }
  host::NativeWindow* find(std::string_view label) override { return window(label); }
  std::vector<std::string> labels() const override {
    std::vector<std::string> out;
    for (const auto& w : windows) out.push_back(w->label());
    return out;
  }

  std::vector<host::Monitor> available_monitors() const override { return monitors; }
  std::optional<host::Monitor> primary_monitor() const override {
    if (monitors.empty()) return std::nullopt;
    return monitors.front();
  }
  // Records the queried point, even though the method is const, which is why last_point is
  // mutable. The rectangle test is half-open: on a monitor at 0,0 that is 1920 wide, x=1919
  // matches and x=1920 does not. The 64-bit sums keep position plus size from overflowing.
  std::optional<host::Monitor> monitor_from_point(std::int32_t x, std::int32_t y) const override {
    last_point = {x, y};
    for (const auto& m : monitors) {
      const std::int64_t right = std::int64_t(m.position.x) + m.size.width;
      const std::int64_t bottom = std::int64_t(m.position.y) + m.size.height;
      if (x >= m.position.x && x < right && y >= m.position.y && y < bottom) return m;
    }
    return std::nullopt;
  }
  Expected<host::CursorPosition> cursor_position() const override { return cursor; }
  host::Theme system_theme() const override { return host::Theme::Dark; }
  void show_message_dialog(const host::MessageDialog& dialog) override { dialogs.push_back(dialog); }
  void quit(int exit_code) override { quit_code = exit_code; }

  // Linear search that returns the first label match, or nullptr if there is none.
  FakeWindow* window(std::string_view label) const {
    for (const auto& w : windows)
      if (w->label() == label) return w.get();
    return nullptr;
  }

  // Called by FakeWindow::destroy: the window leaves the table first, then
  // its callback runs, as the interface promises.
  void remove(FakeWindow* gone) {
    auto it = std::find_if(windows.begin(), windows.end(), [gone](const auto& w) { return w.get() == gone; });
    if (it == windows.end()) return;
    // The window is moved out before erase(), so it stays alive while on_destroyed runs. Because
    // it is already gone from the table, find() inside the callback no longer sees it.
    auto owned = std::move(*it);
    windows.erase(it);
    if (owned->callbacks.on_destroyed) owned->callbacks.on_destroyed();
    // Mimics the application exiting when its last window closes, without overwriting an explicit
    // quit code.
    if (windows.empty() && !quit_code) quit_code = 0;
  }

  std::vector<std::unique_ptr<FakeWindow>> windows;
  std::vector<host::Monitor> monitors;
  host::CursorPosition cursor{12.5, 40.0};
  mutable std::optional<host::PhysicalPosition> last_point;
  std::vector<host::MessageDialog> dialogs;
  std::optional<int> quit_code;
  std::optional<std::string> fail_creation;
};

// Defined out of line because both functions need the complete FakeWindowSystem type.
inline std::optional<host::Monitor> FakeWindow::current_monitor() const { return system_.primary_monitor(); }
inline void FakeWindow::destroy() { system_.remove(this); }

}  // namespace orvel::testing
