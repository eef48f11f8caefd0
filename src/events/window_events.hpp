#pragma once
// The events the shell raises about its windows and web views, with their
// payloads and the listeners each one reaches.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/expected.hpp"
#include "events/event_bus.hpp"
#include "host/engine.hpp"
#include "host/window_system.hpp"

namespace orvel::events {

inline constexpr std::string_view kResize = "kivra://resize";
inline constexpr std::string_view kMove = "kivra://move";
inline constexpr std::string_view kCloseRequested = "kivra://close-requested";
inline constexpr std::string_view kDestroyed = "kivra://destroyed";
inline constexpr std::string_view kFocus = "kivra://focus";
inline constexpr std::string_view kBlur = "kivra://blur";
inline constexpr std::string_view kScaleChange = "kivra://scale-change";
inline constexpr std::string_view kThemeChanged = "kivra://theme-changed";
inline constexpr std::string_view kDragEnter = "kivra://drag-enter";
inline constexpr std::string_view kDragOver = "kivra://drag-over";
inline constexpr std::string_view kDragDrop = "kivra://drag-drop";
inline constexpr std::string_view kDragLeave = "kivra://drag-leave";
inline constexpr std::string_view kWindowCreated = "kivra://window-created";
inline constexpr std::string_view kWebviewCreated = "kivra://webview-created";

// Payload texts, exactly as pages receive them.
std::string size_payload(host::PhysicalSize size);
std::string position_payload(host::PhysicalPosition position);
std::string scale_change_payload(double scale_factor, host::PhysicalSize size);
std::string theme_payload(host::Theme theme);
std::string created_payload(const std::string& label);
// Fails for paths that are not valid UTF-8: such a drag raises nothing.
Expected<std::string> drag_payload(const host::DragEvent& drag);

// The window group of a label: Window(L) and WebviewWindow(L) listeners (and
// Any ones, which every emit reaches).
bool in_window_group(const EventTarget& listener, const std::string& window_label);

// The events of one window, raised on the main thread.
class WindowEvents {
 public:
  WindowEvents(EventBus& bus, std::string window_label) : bus_(bus), label_(std::move(window_label)) {}

  const std::string& label() const { return label_; }

  void resized(host::PhysicalSize inner) { to_window_group(kResize, size_payload(inner)); }
  void moved(host::PhysicalPosition outer) { to_window_group(kMove, position_payload(outer)); }
  void focus_changed(bool focused) { to_window_group(focused ? kFocus : kBlur, "null"); }
  void scale_changed(double scale, host::PhysicalSize inner) {
    to_window_group(kScaleChange, scale_change_payload(scale, inner));
  }
  void theme_changed(host::Theme theme) { to_window_group(kThemeChanged, theme_payload(theme)); }
  void destroyed() { to_window_group(kDestroyed, "null"); }

  // Decides a close request before any page code runs: a page listener of
  // close-requested aimed at this window keeps it open. The event is raised
  // either way; returns whether the window may close.
  bool close_requested();

  // File drags over the window's web view go to everything labelled with the
  // window's label; over a plain window, to its window group. Only a drag
  // that entered with files is followed.
  void drag(const host::DragEvent& drag, bool over_webview);

 private:
  void to_window_group(std::string_view event, const std::string& payload);

  EventBus& bus_;
  std::string label_;
  bool tracking_drag_ = false;
};

// Creation events go to every listener.
void raise_window_created(EventBus& bus, const std::string& label);
void raise_webview_created(EventBus& bus, const std::string& label);

}  // namespace orvel::events
