#pragma once
// The shell's event bus, delivering through the shell's web views.
#include <memory>

#include "events/event_bus.hpp"

namespace orvel {
struct Shell;
}

namespace orvel::events {

std::unique_ptr<EventBus> make_event_bus(Shell& shell);

}  // namespace orvel::events
