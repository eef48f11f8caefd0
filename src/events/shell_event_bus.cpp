#include "events/shell_event_bus.hpp"

#include "app/shell.hpp"
#include "bridge/webviews.hpp"

namespace orvel::events {

std::unique_ptr<EventBus> make_event_bus(Shell& shell) {
  // Webviews queues to the main thread in request order and drops scripts for
  // web views that are gone, so sending itself cannot fail here.
  return std::make_unique<EventBus>([&shell](const std::string& label, std::string script) -> Expected<void> {
    shell.webviews->evaluate(label, std::move(script));
    return {};
  });
}

}  // namespace orvel::events
