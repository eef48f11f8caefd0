#pragma once
// The shell state: what the main thread builds from the application context
// and every subsystem reaches through a command's Call.
#include <memory>
#include <string>

#include "app/context.hpp"

namespace orvel::host {
class MainThread;
class BrowserEngine;
class WindowSystem;
class MenuHost;
}  // namespace orvel::host

namespace orvel::commands {
class Registry;
}
namespace orvel::bridge {
class WorkerPool;
class ChannelStore;
class Webviews;
}  // namespace orvel::bridge
namespace orvel::events {
class EventBus;
}
namespace orvel::resources {
class Tables;
}
namespace orvel::app {
class WindowTable;
}

namespace orvel {

struct Shell {
  Shell();
  ~Shell();

  app::AppContext context;
  std::string invoke_key;
  std::string invoke_script;

  // Platform seams; owned by whoever built the shell.
  host::MainThread* main_thread = nullptr;
  host::WindowSystem* windows = nullptr;  // null where no window system runs
  host::BrowserEngine* engine = nullptr;
  host::MenuHost* menus = nullptr;        // null where no native menus exist

  std::unique_ptr<commands::Registry> command_sets;
  std::unique_ptr<bridge::WorkerPool> workers;
  std::unique_ptr<bridge::ChannelStore> channel_data;
  std::unique_ptr<bridge::Webviews> webviews;
  std::unique_ptr<events::EventBus> events;
  std::unique_ptr<resources::Tables> resources;
  // The shell's windows and the web views they own; main thread only. Last,
  // so the web views go before everything they call into.
  std::shared_ptr<app::WindowTable> window_table;
};

}  // namespace orvel
