#pragma once
// The spine of the program's life: invoke key, invoke script, application
// context on its own thread, shell build, event loop, exit code.
#include <functional>
#include <iosfwd>
#include <memory>

#include "app/context.hpp"
#include "app/shell.hpp"
#include "common/expected.hpp"

namespace orvel::app {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFatal = 101;

// The platform side of start-up: the native event loop and its windows.
class EventLoop {
 public:
  virtual ~EventLoop() = default;
  // Step "build": create the native loop (and check the browser runtime),
  // filling the shell's platform seams (main thread, window system, engine).
  virtual Expected<void> create(Shell& shell) = 0;
  // Runs the loop. `ready` is called once, at the loop's first turn; its
  // failure is fatal. Returns the exit code when the loop ends.
  virtual int run(Shell& shell, std::function<Expected<void>()> ready) = 0;
};

// What start-up may be told to do differently by a test.
struct StartupHooks {
  // Replaces the context build (to inject a failure).
  std::function<Expected<AppContext>()> build_context;
  // Called after the built-in command sets are registered.
  std::function<Expected<void>(Shell&)> after_build;
};

// Runs the whole program and returns its exit code; fatal reports go to `err`.
int run_program(EventLoop& loop, std::ostream& err, const StartupHooks& hooks = {});

// Creates every configured window whose create flag is set (the ready point).
Expected<void> create_configured_windows(Shell& shell);

}  // namespace orvel::app
