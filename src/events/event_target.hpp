#pragma once
// Who an event is for, as pages write it: {"kind":"Window","label":"main"}.
#include <string>
#include <string_view>

#include "common/expected.hpp"
#include "common/json.hpp"

namespace orvel::events {

struct EventTarget {
  enum class Kind { Any, AnyLabel, App, Window, Webview, WebviewWindow };
  Kind kind = Kind::Any;
  std::string label;  // labelled kinds only

  static EventTarget any() { return {}; }
  static EventTarget app() { return {Kind::App, {}}; }
  static EventTarget window(std::string label) { return {Kind::Window, std::move(label)}; }
  static EventTarget webview(std::string label) { return {Kind::Webview, std::move(label)}; }
  static EventTarget webview_window(std::string label) { return {Kind::WebviewWindow, std::move(label)}; }
  static EventTarget any_label(std::string label) { return {Kind::AnyLabel, std::move(label)}; }

  bool has_label() const { return kind != Kind::Any && kind != Kind::App; }
  friend bool operator==(const EventTarget&, const EventTarget&) = default;
};

// Reads the JSON form; unknown members are ignored. The error texts read
// like the JSON reader's ("unknown variant `X`, expected one of ...").
Expected<EventTarget> read_event_target(const Json& value);

// The JSON text, members in the order kind, label, without spaces.
std::string event_target_text(const EventTarget& target);

// Whether a listener registered for `listener` receives what is emitted to
// `emitted`. Any on either side matches everything.
bool target_matches(const EventTarget& listener, const EventTarget& emitted);

}  // namespace orvel::events
