#pragma once
// The windowing layer as the portable shell sees it: native top-level windows,
// monitors, the cursor, modal dialogs and the end of the event loop. Positions
// and sizes are physical (device) pixels everywhere in this interface.
//
// Everything here runs on the main thread only; other threads go through
// host::MainThread. A NativeWindow pointer stays valid until its window's
// on_destroyed callback has returned.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/window_record.hpp"
#include "common/expected.hpp"
#include "host/engine.hpp"

namespace orvel::app {
class EventLoop;
}

namespace orvel::host {

struct PhysicalPosition {
  std::int32_t x = 0, y = 0;
  bool operator==(const PhysicalPosition&) const = default;
};

struct PhysicalSize {
  std::uint32_t width = 0, height = 0;
  bool operator==(const PhysicalSize&) const = default;
};

struct CursorPosition {
  double x = 0, y = 0;
};

struct WorkArea {
  PhysicalPosition position;
  PhysicalSize size;
};

struct Monitor {
  std::optional<std::string> name;  // the system's name for the output, if any
  PhysicalSize size;
  PhysicalPosition position;
  WorkArea work_area;
  double scale_factor = 1.0;
};

enum class Theme { Light, Dark };

// What a native window reports. Each callback is optional; all run on the
// main thread, in the order the windowing layer reports the changes.
struct WindowCallbacks {
  std::function<void(PhysicalSize inner)> on_resized;
  std::function<void(PhysicalPosition outer)> on_moved;
  // Keyboard focus of the top-level window. The focus of the web view inside
  // it comes through WebViewHandlers::on_focus.
  std::function<void(bool focused)> on_focus_changed;
  std::function<void(double scale_factor, PhysicalSize inner)> on_scale_changed;
  std::function<void(Theme)> on_theme_changed;
  // The user or close_request() asked to close. The window stays open until
  // the listener calls destroy(); with no listener set, it is destroyed.
  std::function<void()> on_close_requested;
  // The native window is gone; it has already left labels().
  std::function<void()> on_destroyed;
  // File drags over the window's content (files only; other drags are
  // silent). Where a web view fills the window the engine reports them
  // instead, through WebViewHandlers::on_drag, so they are not repeated here.
  std::function<void(const DragEvent&)> on_drag;
};

class NativeWindow {
 public:
  virtual ~NativeWindow() = default;

  virtual const std::string& label() const = 0;
  // The native window, for the engine to put a web view in and for menus.
  virtual NativeParent native_parent() = 0;
  virtual void set_callbacks(WindowCallbacks callbacks) = 0;

  // Geometry.
  virtual double scale_factor() const = 0;
  virtual PhysicalPosition inner_position() const = 0;
  virtual PhysicalPosition outer_position() const = 0;
  virtual PhysicalSize inner_size() const = 0;
  virtual PhysicalSize outer_size() const = 0;
  virtual std::optional<Monitor> current_monitor() const = 0;

  // State.
  virtual bool is_fullscreen() const = 0;
  virtual bool is_minimized() const = 0;
  virtual bool is_maximized() const = 0;
  virtual bool is_focused() const = 0;
  virtual bool is_decorated() const = 0;
  virtual bool is_resizable() const = 0;
  virtual bool is_maximizable() const = 0;
  virtual bool is_minimizable() const = 0;
  virtual bool is_closable() const = 0;
  virtual bool is_visible() const = 0;
  virtual bool is_enabled() const = 0;
  virtual bool is_always_on_top() const = 0;
  virtual std::string title() const = 0;
  virtual Theme theme() const = 0;

  // Actions. The windowing layer applies them asynchronously; queries made
  // after the window manager answered see the new state.
  virtual void minimize() = 0;
  virtual void unminimize() = 0;
  virtual void maximize() = 0;
  virtual void unmaximize() = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void set_focus() = 0;
  virtual void set_title(const std::string& title) = 0;
  // The same path as a close from the system: on_close_requested decides.
  virtual void close_request() = 0;
  // Destroys the window at once; on_destroyed follows.
  virtual void destroy() = 0;
  // Starts the system's move of the window; the left button must be down.
  virtual Expected<void> start_dragging() = 0;
};

struct MessageDialog {
  enum class Kind { Info, Warning, Error } kind = Kind::Info;
  std::string title;
  std::string text;  // plain text; paragraphs separated by an empty line
  // An optional link, shown where the text has the placeholder "{link}" or
  // else after the text; activating it opens the address with the system's
  // default handler.
  std::optional<std::string> link;
  NativeParent owner;  // null handle: no owner
};

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  // Creates, places and shows the native window of a record (size, minimum,
  // centring, title, background, icon, frameless resize edges). The label must
  // not be in use. The web view is created afterwards in native_parent().
  virtual Expected<NativeWindow*> create_window(const app::WindowRecord& record, WindowCallbacks callbacks) = 0;
  virtual NativeWindow* find(std::string_view label) = 0;
  virtual std::vector<std::string> labels() const = 0;

  virtual std::vector<Monitor> available_monitors() const = 0;
  virtual std::optional<Monitor> primary_monitor() const = 0;
  // The monitor containing that physical pixel; no fallback to the nearest.
  virtual std::optional<Monitor> monitor_from_point(std::int32_t x, std::int32_t y) const = 0;
  virtual Expected<CursorPosition> cursor_position() const = 0;
  virtual Theme system_theme() const = 0;

  // Modal; returns when the user has closed the dialog.
  virtual void show_message_dialog(const MessageDialog& dialog) = 0;

  // Ends the event loop with that exit code. The loop also ends with 0 by
  // itself once the last window has been destroyed.
  virtual void quit(int exit_code) = 0;
};

// The platform's event loop (GTK on Linux); fills Shell::main_thread,
// Shell::windows and Shell::engine in EventLoop::create.
std::unique_ptr<app::EventLoop> make_event_loop();

}  // namespace orvel::host
