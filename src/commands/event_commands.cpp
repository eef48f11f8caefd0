/*
 * Defines the `event` command set and the argument readers it needs. Names are checked against the
 * event name rule, and targets are read by the events module, before any handler runs. Each
 * handler finds the bus on the shell, refuses when there is none, and passes on the checked name;
 * listen also passes the caller's webview label.
 */
#include "commands/event_commands.hpp"

#include <optional>
#include <string>

#include "app/shell.hpp"
#include "bridge/script_render.hpp"
#include "events/event_bus.hpp"
#include "events/event_name.hpp"
#include "events/event_target.hpp"

namespace orvel::commands {

// An event name that passed the name rule.
struct EventName {
  std::string text;
};

template <>
struct ArgReader<EventName> {
  static constexpr bool optional = false;
  static Expected<EventName> read(const Json& v, Call& call) {
    auto text = ArgReader<std::string>::read(v, call);
    if (!text) return fail(text.error());
    // A string that breaks the name rule answers with the fixed name error as its inner text, not
    // with the string itself.
    if (!events::is_valid_event_name(*text)) return fail(std::string(events::kInvalidEventNameArgument));
    return EventName{std::move(*text)};
  }
};

template <>
struct ArgReader<events::EventTarget> {
  static constexpr bool optional = false;
  static Expected<events::EventTarget> read(const Json& v, Call&) { return events::read_event_target(v); }
};

namespace {

// A missing payload key and a JSON null both arrive as an empty optional, so either one is sent as
// the text null.
std::string payload_text(const std::optional<Json>& payload) { return payload ? to_json_text(*payload) : "null"; }

// The bus is part of every built shell; a shell assembled without one answers
// instead of crashing.
events::EventBus* bus_of(Call& call) { return call.shell().events.get(); }
constexpr const char* kNoBus = "the event bus is not available";

// Maps a bus result that carries no value onto the JSON null reply that pages get on success.
Outcome done(Expected<void> result) {
  if (!result) return fail(result.error());
  return Json(nullptr);
}

}  // namespace

std::unique_ptr<CommandSet> make_event_command_set() {
  auto set = std::make_unique<CommandSet>("event");
  // The key list is matched to the lambda's parameters by position; a count mismatch throws when
  // the command is registered.
  set->async("listen", {"event", "target", "handler"},
             [](Call& call, EventName event, events::EventTarget target, std::uint32_t handler) -> Outcome {
               auto* bus = bus_of(call);
               if (!bus) return fail(kNoBus);
               auto id = bus->listen(call.caller().webview_label, event.text, target, handler);
               if (!id) return fail(id.error());
               return Json(*id);
             });
  set->async("unlisten", {"event", "eventId"}, [](Call& call, EventName event, std::uint32_t id) -> Outcome {
    auto* bus = bus_of(call);
    if (!bus) return fail(kNoBus);
    // The reply is null whether or not the bus held a listener under that id.
    bus->unlisten(event.text, id);
    return Json(nullptr);
  });
  set->async("emit", {"event", "payload"}, [](Call& call, EventName event, std::optional<Json> payload) -> Outcome {
    auto* bus = bus_of(call);
    if (!bus) return fail(kNoBus);
    return done(bus->emit(event.text, payload_text(payload)));
  });
  // Arguments are read in key order, so a bad target is reported before a bad event name.
  set->async("emit_to", {"target", "event", "payload"},
             [](Call& call, events::EventTarget target, EventName event, std::optional<Json> payload) -> Outcome {
               auto* bus = bus_of(call);
               if (!bus) return fail(kNoBus);
               return done(bus->emit_to(target, event.text, payload_text(payload)));
             });
  set->set_page_script(bridge::event_plugin_script());
  return set;
}

}  // namespace orvel::commands
