#include "app/shell.hpp"

#include <algorithm>
#include <thread>

#include "bridge/channel_store.hpp"
#include "bridge/webviews.hpp"
#include "bridge/worker_pool.hpp"
#include "commands/channel_fetch.hpp"
#include "commands/registry.hpp"

#if __has_include("events/event_bus.hpp")
#include "events/event_bus.hpp"
#else
namespace orvel::events {
class EventBus {};
}  // namespace orvel::events
#endif
#if __has_include("commands/resource_table.hpp")
#include "commands/resource_table.hpp"
#else
namespace orvel::resources {
class Tables {};
}  // namespace orvel::resources
#endif

namespace orvel {

namespace {
std::size_t worker_count() { return std::max(2u, std::thread::hardware_concurrency()); }
}  // namespace

Shell::Shell()
    : command_sets(std::make_unique<commands::Registry>()),
      workers(std::make_unique<bridge::WorkerPool>(worker_count())),
      channel_data(std::make_unique<bridge::ChannelStore>()),
      webviews(std::make_unique<bridge::Webviews>(*this)) {
  // The channel data command exists in every shell: it is how pages collect
  // large replies, whatever command sets the application registers.
  command_sets->add(commands::channel_fetch_commands());
}

Shell::~Shell() {
  // Commands still running may reply and send on channels, and released
  // objects end their channels: all of that needs the web views, so those go last.
  workers.reset();
  resources.reset();
  events.reset();
  // Command sets keep page objects too (a window's menu bar and its handler
  // channel), whose release evaluates an end message in their web view.
  command_sets.reset();
}

}  // namespace orvel
