#pragma once
// A shell with the fake window system, the engine double, a manual main
// thread and a real event bus, whose windows are made by the shell's own
// create_window. Tests play the user (through the fake windows) and the page
// (through the engine double's handlers).
#include <memory>
#include <string>

#include "app/shell.hpp"
#include "app/startup.hpp"
#include "app/window_table.hpp"
#include "bridge/webviews.hpp"
#include "commands/registry.hpp"
#include "events/event_bus.hpp"
#include "support/engine_double.hpp"
#include "support/fake_window_system.hpp"
#include "support/manual_main_thread.hpp"

namespace orvel::testing {

inline app::WindowRecord main_window_record() {
  // The compiled-in main window, so the tests follow the configuration.
  return app::build_config()->windows.front();
}

class WindowShell {
 public:
  WindowShell() {
    shell.main_thread = &main_thread;
    shell.windows = &windows;
    shell.engine = &engine;
    shell.invoke_key = "0123456789abcdefghij";
    shell.invoke_script = "/* invoke */";
    auto& config = shell.context.config;
    config.product_name = "Orvel";
    config.identifier = "app.orvel.desktop";
    config.dev_url = "http://localhost:3000/";
    config.frontend_url = "https://app.orvel.test/";
    config.windows = {main_window_record()};
    shell.events = std::make_unique<events::EventBus>([this](const std::string& label, std::string script) {
      shell.webviews->evaluate(label, std::move(script));
      return Expected<void>{};
    });
  }

  ~WindowShell() {
    // Web views go before the engine double they were made by.
    shell.window_table.reset();
  }

  // Registers a page listener as `listen` would from web view `webview`.
  std::uint32_t listen(const std::string& event, const events::EventTarget& target,
                       const std::string& webview = "main") {
    auto id = shell.events->listen(webview, event, target, 99);
    main_thread.pump();
    return id.ok() ? *id : 0;
  }

  // Scripts the page of `webview` received that deliver `event`.
  int deliveries(const std::string& event, const std::string& webview = "main") {
    main_thread.pump();
    int count = 0;
    for (const auto& script : engine.scripts(webview))
      if (script.find("event: '" + event + "'") != std::string::npos) ++count;
    return count;
  }

  ManualMainThread main_thread;
  FakeWindowSystem windows;
  EngineDouble engine;
  Shell shell;
};

}  // namespace orvel::testing
