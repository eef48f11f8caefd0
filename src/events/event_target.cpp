/*
 * Converts event targets between their JSON form and the struct, and decides which listener
 * targets an emitted target reaches. One table pairs each kind with its JSON name and serves both
 * reading and writing; a kind missing from it is written as "Any".
 */
#include "events/event_target.hpp"

#include <array>
#include <utility>

namespace orvel::events {
namespace {

using Kind = EventTarget::Kind;

constexpr std::array<std::pair<std::string_view, Kind>, 6> kKinds{{
    {"Any", Kind::Any},
    {"AnyLabel", Kind::AnyLabel},
    {"App", Kind::App},
    {"Window", Kind::Window},
    {"Webview", Kind::Webview},
    {"WebviewWindow", Kind::WebviewWindow},
}};

std::string_view kind_name(Kind kind) {
  for (const auto& [name, k] : kKinds) {
    if (k == kind) return name;
  }
  return "Any";
}

}  // namespace

Expected<EventTarget> read_event_target(const Json& value) {
  if (!value.is_object()) return fail("invalid type: expected an event target object");
  auto kind_it = value.find("kind");
  if (kind_it == value.end()) return fail("missing field `kind`");
  if (!kind_it->is_string()) return fail("invalid type: expected a string for field `kind`");
  const auto name = kind_it->get<std::string>();
  EventTarget target;
  bool known = false;
  // Names compare exactly, so "window" is an unknown variant.
  for (const auto& [n, k] : kKinds) {
    if (n == name) {
      target.kind = k;
      known = true;
    }
  }
  if (!known) {
    return fail("unknown variant `" + name +
                "`, expected one of `Any`, `AnyLabel`, `App`, `Window`, `Webview`, `WebviewWindow`");
  }
  // Any and App carry no label, so a label member sent with them is never read.
  if (target.has_label()) {
    auto label_it = value.find("label");
    if (label_it == value.end()) return fail("missing field `label`");
    if (!label_it->is_string()) return fail("invalid type: expected a string for field `label`");
    target.label = label_it->get<std::string>();
  }
  return target;
}

std::string event_target_text(const EventTarget& target) {
  Json json = Json::object();
  json["kind"] = kind_name(target.kind);
  if (target.has_label()) json["label"] = target.label;
  return to_json_text(json);
}

bool target_matches(const EventTarget& listener, const EventTarget& emitted) {
  if (listener.kind == Kind::Any || emitted.kind == Kind::Any) return true;
  switch (emitted.kind) {
    case Kind::App:
      return listener.kind == Kind::App;
    case Kind::AnyLabel:
      // AnyLabel("main") reaches every non-App listener labelled "main": Window("main"),
      // Webview("main"), WebviewWindow("main") and AnyLabel("main").
      return listener.kind != Kind::App && listener.label == emitted.label;
    case Kind::Window:
    case Kind::Webview:
    case Kind::WebviewWindow:
      // Window("main") reaches Window("main") and AnyLabel("main") listeners, but not
      // Webview("main") or WebviewWindow("main").
      return (listener.kind == emitted.kind || listener.kind == Kind::AnyLabel) && listener.label == emitted.label;
    case Kind::Any:
      break;
  }
  return true;
}

}  // namespace orvel::events
