/*
 * Runs start-up as a strict sequence. The invoke key and script are made on the main thread, the
 * context on a separate thread with an 8 MiB stack, and then come the shell, the event loop's
 * creation, command set registration, the optional test hook and the loop itself. Any failure
 * before the loop writes a report to the error stream and yields exit code 101. A failed context
 * build ends the process from inside its own thread.
 */
#include "app/startup.hpp"

#include <cstdlib>
#include <ostream>

#include "app/builtin_command_sets.hpp"
#include "app/invoke_key.hpp"
#include "bridge/script_render.hpp"
#include "commands/resource_table.hpp"
#include "host/platform.hpp"

namespace orvel::app {
namespace {

constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;
constexpr const char* kContextThreadName = "generated kivra context creation";

int fatal(std::ostream& err, const std::string& report) {
  err << report << std::endl;
  return kExitFatal;
}

}  // namespace

int run_program(EventLoop& loop, std::ostream& err, const StartupHooks& hooks) {
  host::name_current_thread("main");
  host::install_stack_overflow_report();

  auto key = make_invoke_key();
  if (!key) return fatal(err, "failed to create the invoke key: " + key.error());
  // Rendered before any other thread exists; read-only from here on.
  std::string invoke_script = bridge::render_invoke_script(*key);

  // The context is built on a thread of its own with a large stack; the main
  // thread only waits. A failure inside it ends the process from there.
  std::optional<AppContext> context;
  host::ThreadError thread_error{};
  auto build = hooks.build_context ? hooks.build_context : build_context;
  auto joined = host::run_on_thread(
      kContextThreadName, kContextThreadStack,
      [&] {
        auto built = build();
        if (!built) {
          err << "thread '" << kContextThreadName << "' panicked: " << built.error() << "\n"
              << "the generated Kivra `Context` panicked during creation" << std::endl;
          // _Exit ends the process at once, without unwinding or running destructors, so the main
          // thread never goes on without a context.
          std::_Exit(kExitFatal);
        }
        context.emplace(std::move(*built));
      },
      &thread_error);
  // Only a thread that was created and joined gets past here, and that thread either filled the
  // context or ended the process, so the dereference below always finds a value.
  if (!joined) {
    if (thread_error.kind == host::ThreadError::Kind::Create)
      return fatal(err, "unable to create thread with 8MiB stack: " + thread_error.message);
    return fatal(err, "failed to join on thread: " + thread_error.message);
  }

  Shell shell;
  shell.context = std::move(*context);
  shell.invoke_key = std::move(*key);
  shell.invoke_script = std::move(invoke_script);

  if (auto created = loop.create(shell); !created) return fatal(err, "erro ao iniciar o Orvel: " + created.error());
  if (auto registered = register_builtin_command_sets(shell); !registered)
    return fatal(err, "erro ao iniciar o Orvel: " + registered.error());
  if (hooks.after_build) {
    if (auto r = hooks.after_build(shell); !r) return fatal(err, "erro ao iniciar o Orvel: " + r.error());
  }

  bool setup_failed = false;
  int code = loop.run(shell, [&]() -> Expected<void> {
    auto created = create_configured_windows(shell);
    if (!created) {
      setup_failed = true;
      // The report is written here, and setup_failed makes the final code 101 whatever the loop
      // returns.
      fatal(err, "Failed to setup app: " + created.error());
    }
    return created;
  });
  // The exit event: every object held for pages is released.
  if (shell.resources) shell.resources->clear_all();
  return setup_failed ? kExitFatal : code;
}

}  // namespace orvel::app
