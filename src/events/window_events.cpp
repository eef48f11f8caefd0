/*
 * Builds the JSON payloads of window and web-view events and sends them through the event bus,
 * mostly to the window group of one label. WindowEvents holds a bus reference and the label, and
 * each of its events goes out through to_window_group or emit_to. The drag method keeps one flag
 * across calls, so a drag is followed from an enter that carries files up to its drop or leave.
 */
#include "events/window_events.hpp"

namespace orvel::events {
namespace {

Json size_json(host::PhysicalSize size) { return Json{{"width", size.width}, {"height", size.height}}; }

}  // namespace

std::string size_payload(host::PhysicalSize size) { return to_json_text(size_json(size)); }

std::string position_payload(host::PhysicalPosition position) {
  return to_json_text(Json{{"x", position.x}, {"y", position.y}});
}

std::string scale_change_payload(double scale_factor, host::PhysicalSize size) {
  return to_json_text(Json{{"scaleFactor", scale_factor}, {"size", size_json(size)}});
}

// Returns a JSON string literal, quotes included.
std::string theme_payload(host::Theme theme) { return theme == host::Theme::Dark ? "\"dark\"" : "\"light\""; }

std::string created_payload(const std::string& label) { return to_json_text(Json{{"label", label}}); }

Expected<std::string> drag_payload(const host::DragEvent& drag) {
  Json payload = Json::object();
  // Over events carry only the position; enter and drop also list the paths.
  if (drag.kind == host::DragEvent::Kind::Enter || drag.kind == host::DragEvent::Kind::Drop)
    payload["paths"] = drag.paths;
  payload["position"] = Json{{"x", drag.x}, {"y", drag.y}};
  try {
    return payload.dump();  // strict: a path that is not UTF-8 is refused, not patched
  } catch (const std::exception& error) {
    return fail(error.what());
  }
}

bool in_window_group(const EventTarget& listener, const std::string& window_label) {
  using Kind = EventTarget::Kind;
  return (listener.kind == Kind::Window || listener.kind == Kind::WebviewWindow) && listener.label == window_label;
}

void WindowEvents::to_window_group(std::string_view event, const std::string& payload) {
  // A page that cannot be reached changes nothing about the window.
  (void)bus_.emit_filter(std::string(event), payload,
                         [this](const EventTarget& listener) { return in_window_group(listener, label_); });
}

bool WindowEvents::close_requested() {
  // The answer rests on the registered listeners alone, taken before the event is queued; emitting
  // only queues scripts, so no page handler has run yet.
  const bool prevented = bus_.has_page_listener(
      std::string(kCloseRequested), [this](const EventTarget& listener) { return in_window_group(listener, label_); });
  to_window_group(kCloseRequested, "null");
  return !prevented;
}

void WindowEvents::drag(const host::DragEvent& drag, bool over_webview) {
  using Kind = host::DragEvent::Kind;
  // An enter without paths clears the flag, so the over, drop and leave that follow it are dropped
  // until the next enter with files.
  if (drag.kind == Kind::Enter) tracking_drag_ = !drag.paths.empty();
  if (!tracking_drag_) return;
  // Drop and leave end the drag but are still raised themselves.
  if (drag.kind == Kind::Drop || drag.kind == Kind::Leave) tracking_drag_ = false;

  std::string_view event = drag.kind == Kind::Enter  ? kDragEnter
                           : drag.kind == Kind::Over ? kDragOver
                           : drag.kind == Kind::Drop ? kDragDrop
                                                     : kDragLeave;
  std::string payload = "null";
  if (drag.kind != Kind::Leave) {
    auto text = drag_payload(drag);
    // A failed payload raises nothing, yet the flag change above still holds.
    if (!text) return;
    payload = std::move(*text);
  }
  if (over_webview)
    (void)bus_.emit_to(EventTarget::any_label(label_), std::string(event), payload);
  else
    to_window_group(event, payload);
}

void raise_window_created(EventBus& bus, const std::string& label) {
  (void)bus.emit(std::string(kWindowCreated), created_payload(label));
}

void raise_webview_created(EventBus& bus, const std::string& label) {
  (void)bus.emit(std::string(kWebviewCreated), created_payload(label));
}

}  // namespace orvel::events
