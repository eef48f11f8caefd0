#pragma once
// The event bus: page listeners of every web view, the shell's own listeners,
// and the routines that carry an emitted event to them.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/expected.hpp"
#include "events/event_target.hpp"

namespace orvel::events {

// An event as the shell's own listeners receive it.
struct Event {
  std::string name;
  std::string payload;  // JSON text, "null" when none
  std::uint32_t id = 0; // the listener being called
};

using TargetFilter = std::function<bool(const EventTarget&)>;

class EventBus {
 public:
  // Queues a script for one web view, keeping per-web-view order; fails only
  // when the script cannot be sent.
  using Evaluator = std::function<Expected<void>(const std::string& webview_label, std::string script)>;

  explicit EventBus(Evaluator evaluate) : evaluate_(std::move(evaluate)) {}

  std::uint32_t next_listener_id() { return next_id_.fetch_add(1); }

  // Page side. `event` must already satisfy the name rule.
  Expected<std::uint32_t> listen(const std::string& webview_label, const std::string& event,
                                 const EventTarget& target, std::uint32_t handler);
  void unlisten(const std::string& event, std::uint32_t id);

  // Emits; the name is checked (the shell's own emits take this path too).
  Expected<void> emit(const std::string& event, const std::string& payload_json);
  Expected<void> emit_to(const EventTarget& target, const std::string& event, const std::string& payload_json);
  // Delivers to listeners whose target is Any or passes the filter.
  Expected<void> emit_filter(const std::string& event, const std::string& payload_json, const TargetFilter& filter);
  bool has_page_listener(const std::string& event, const TargetFilter& filter) const;

  // The shell's own listeners; called on the emitting thread.
  std::uint32_t listen_shell(const std::string& event, const EventTarget& target,
                             std::function<void(const Event&)> handler);
  void unlisten_shell(std::uint32_t id);

 private:
  struct PageListener {
    std::uint32_t id;
    EventTarget target;
  };
  struct ShellListener {
    std::uint32_t id;
    std::string event;
    EventTarget target;
    std::function<void(const Event&)> handler;
  };
  using EventTable = std::map<std::string, std::vector<PageListener>>;

  Expected<void> deliver(const std::string& event, const std::string& payload_json, const TargetFilter& filter);

  Evaluator evaluate_;
  std::atomic<std::uint32_t> next_id_{0};
  mutable std::mutex lock_;
  std::map<std::string, EventTable> page_listeners_;  // web view label -> event -> listeners
  std::mutex shell_lock_;
  std::vector<ShellListener> shell_listeners_;
};

// The scripts the bus evaluates in a page.
std::string listen_script(const std::string& event, const EventTarget& target, std::uint32_t handler,
                          std::uint32_t id);
std::string delivery_script(const std::string& event, const std::string& payload_json,
                            const std::vector<std::uint32_t>& ids);

}  // namespace orvel::events
