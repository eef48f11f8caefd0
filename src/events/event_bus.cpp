/*
 * Routes named events to two kinds of listener: scripts registered inside webviews and callbacks
 * held in this process. A page listener is recorded in a table keyed by webview label, then by
 * event name, but only after its registration script has run in that page. Emitting builds one
 * delivery script per webview, carrying the payload and the matching listener ids. Shell listeners
 * sit in a flat list and run after page delivery. Each table has its own mutex, and both take ids
 * from next_listener_id.
 */
#include "events/event_bus.hpp"

#include <algorithm>

#include "events/event_name.hpp"

namespace orvel::events {
namespace {

// Page-side object that maps an event name to listener ids, each with its target and handler id.
constexpr const char* kRegistry = "window['__internal_unstable_listeners_object_id__']";

}  // namespace

// The registry and the per-event object are defined only when absent, so repeated listens reuse
// them. Both are prototype-less, so an event name such as "toString" cannot hit an inherited key.
// Each entry is configurable, so it can later be deleted or redefined.
std::string listen_script(const std::string& event, const EventTarget& target, std::uint32_t handler,
                          std::uint32_t id) {
  const std::string registry = kRegistry;
  const std::string member = registry + "['" + event + "']";
  return "(function () {\n"
         "  if (" + registry + " === undefined) {\n"
         "    Object.defineProperty(window, '__internal_unstable_listeners_object_id__', { value: Object.create(null) });\n"
         "  }\n"
         "  if (" + member + " === undefined) {\n"
         "    Object.defineProperty(" + registry + ", '" + event + "', { value: Object.create(null) });\n"
         "  }\n"
         "  Object.defineProperty(" + member + ", '" + std::to_string(id) + "', {\n"
         "    value: { target: " + event_target_text(target) + ", handlerId: " + std::to_string(handler) + " },\n"
         "    configurable: true,\n"
         "  });\n"
         "})();";
}

// Ids are comma-joined into a JavaScript array literal: for {3, 7}, list is "3,7" and the call
// receives [3,7]. If the page has no handler function, the script does nothing.
std::string delivery_script(const std::string& event, const std::string& payload_json,
                            const std::vector<std::uint32_t>& ids) {
  std::string list;
  for (auto id : ids) {
    if (!list.empty()) list += ',';
    list += std::to_string(id);
  }
  return "(function () {\n"
         "  const fn = window['__internal_unstable_listeners_function_id__'];\n"
         "  if (fn) {\n"
         "    fn({event: '" + event + "', payload: " + payload_json + "}, [" + list + "]);\n"
         "  }\n"
         "})();";
}

// The script runs before the listener is recorded, so a failed evaluation leaves no record, though
// the id is still used up.
Expected<std::uint32_t> EventBus::listen(const std::string& webview_label, const std::string& event,
                                         const EventTarget& target, std::uint32_t handler) {
  const auto id = next_listener_id();
  auto sent = evaluate_(webview_label, listen_script(event, target, handler, id));
  if (!sent) return fail(sent.error());
  std::lock_guard guard(lock_);
  page_listeners_[webview_label][event].push_back({id, target});
  return id;
}

// Removes the id under every webview, and drops lists that become empty. Page-side registry
// entries are left in place.
void EventBus::unlisten(const std::string& event, std::uint32_t id) {
  std::lock_guard guard(lock_);
  for (auto& [label, events] : page_listeners_) {
    auto it = events.find(event);
    if (it == events.end()) continue;
    std::erase_if(it->second, [id](const PageListener& l) { return l.id == id; });
    if (it->second.empty()) events.erase(it);
  }
}

Expected<void> EventBus::emit(const std::string& event, const std::string& payload_json) {
  return deliver(event, payload_json, [](const EventTarget&) { return true; });
}

Expected<void> EventBus::emit_to(const EventTarget& target, const std::string& event,
                                 const std::string& payload_json) {
  return deliver(event, payload_json, [&target](const EventTarget& listener) { return target_matches(listener, target); });
}

Expected<void> EventBus::emit_filter(const std::string& event, const std::string& payload_json,
                                     const TargetFilter& filter) {
  return deliver(event, payload_json, [&filter](const EventTarget& listener) {
    // Listeners targeting Any always pass, whatever the filter says.
    return listener.kind == EventTarget::Kind::Any || filter(listener);
  });
}

// Stops at the first webview whose evaluation fails and returns its error. Webviews already
// reached keep their delivery, and no shell listener runs. lock_ stays held across each evaluate_
// call.
Expected<void> EventBus::deliver(const std::string& event, const std::string& payload_json,
                                 const TargetFilter& accepts) {
  // The name goes into single-quoted script text unescaped.
  if (!is_valid_event_name(event)) return fail(std::string(kInvalidEventNameEmit) + event);
  {
    std::lock_guard guard(lock_);
    for (const auto& [label, events] : page_listeners_) {
      auto it = events.find(event);
      if (it == events.end()) continue;
      std::vector<std::uint32_t> ids;
      for (const auto& listener : it->second) {
        if (accepts(listener.target)) ids.push_back(listener.id);
      }
      // A webview with no accepted listener gets no script.
      if (ids.empty()) continue;
      auto sent = evaluate_(label, delivery_script(event, payload_json, ids));
      if (!sent) return sent;
    }
  }
  // Matching listeners are copied so their handlers can run after shell_lock_ is released.
  std::vector<ShellListener> matching;
  {
    std::lock_guard guard(shell_lock_);
    for (const auto& listener : shell_listeners_) {
      if (listener.event == event && accepts(listener.target)) matching.push_back(listener);
    }
  }
  // Called outside the lock, so a handler may listen or emit itself.
  for (const auto& listener : matching) listener.handler(Event{event, payload_json, listener.id});
  return {};
}

// Unlike emit_filter, Any targets get no shortcut; the filter decides for every target.
bool EventBus::has_page_listener(const std::string& event, const TargetFilter& filter) const {
  std::lock_guard guard(lock_);
  for (const auto& [label, events] : page_listeners_) {
    auto it = events.find(event);
    if (it == events.end()) continue;
    for (const auto& listener : it->second) {
      if (filter(listener.target)) return true;
    }
  }
  return false;
}

// The event name is not validated here. An empty handler would still be stored.
std::uint32_t EventBus::listen_shell(const std::string& event, const EventTarget& target,
                                     std::function<void(const Event&)> handler) {
  const auto id = next_listener_id();
  std::lock_guard guard(shell_lock_);
  shell_listeners_.push_back({id, event, target, std::move(handler)});
  return id;
}

// An unknown id changes nothing.
void EventBus::unlisten_shell(std::uint32_t id) {
  std::lock_guard guard(shell_lock_);
  std::erase_if(shell_listeners_, [id](const ShellListener& l) { return l.id == id; });
}

}  // namespace orvel::events
