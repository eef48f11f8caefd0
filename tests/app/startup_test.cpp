/*
 * Drives run_program through a fake event loop to check start-up order and exit codes: shell
 * creation, the after_build hook, then the ready step inside run, where configured windows are
 * created. Failures before the loop or at the ready step return kExitFatal and print a message to
 * the given stream. A context failure instead ends the whole process.
 */
#include "app/startup.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

namespace orvel::app {
namespace {

// A stand-in for the native loop: runs the ready point once and ends.
class StandInLoop : public EventLoop {
 public:
  // Returned by create: success unless a test sets a failure.
  Expected<void> create_result{};
  bool reached_ready = false;
  int exit_code = kExitOk;

  Expected<void> create(Shell&) override { return create_result; }
  int run(Shell&, std::function<Expected<void>()> ready) override {
    reached_ready = true;
    // The ready step runs once; its failure becomes kExitFatal, otherwise the preset exit_code is
    // returned.
    if (!ready()) return kExitFatal;
    return exit_code;
  }
};

TEST(Startup, FailingShellBuildIsFatalBeforeTheLoopRuns) {
  StandInLoop loop;
  loop.create_result = fail("no display");
  std::ostringstream err;
  EXPECT_EQ(run_program(loop, err), kExitFatal);
  EXPECT_EQ(err.str(), "erro ao iniciar o Orvel: no display\n");
  // Shell creation fails before run, so the ready step is never reached.
  EXPECT_FALSE(loop.reached_ready);
}

TEST(Startup, FailingCommandSetRegistrationIsAShellBuildFailure) {
  StandInLoop loop;
  std::ostringstream err;
  StartupHooks hooks;
  // A hook failure after the build is reported with the same prefix as a shell build failure.
  hooks.after_build = [](Shell&) -> Expected<void> { return fail("broken set"); };
  EXPECT_EQ(run_program(loop, err, hooks), kExitFatal);
  EXPECT_EQ(err.str(), "erro ao iniciar o Orvel: broken set\n");
}

TEST(Startup, FailingWindowCreationAtTheReadyPointIsFatal) {
  // With no window system in the shell, creating the configured window fails.
  StandInLoop loop;
  std::ostringstream err;
  EXPECT_EQ(run_program(loop, err), kExitFatal);
  EXPECT_TRUE(loop.reached_ready);
  EXPECT_EQ(err.str().rfind("Failed to setup app: ", 0), 0u) << err.str();
}

TEST(Startup, ContextFailureEndsTheProcessFromItsThread) {
  StartupHooks hooks;
  hooks.build_context = []() -> Expected<AppContext> { return fail("bad version"); };
  // EXPECT_EXIT runs the block in a child process, since this failure ends the process instead of
  // returning.
  EXPECT_EXIT(
      {
        StandInLoop loop;
        run_program(loop, std::cerr, hooks);
      },
      testing::ExitedWithCode(101), "bad version\nthe generated Kivra `Context` panicked during creation");
}

TEST(Startup, TheLoopsExitCodeIsTheProgramsWhenStartUpSucceeded) {
  StandInLoop loop;
  std::ostringstream err;
  StartupHooks hooks;
  // Stand in for a shell whose window list is empty: nothing to create.
  hooks.after_build = [](Shell& shell) -> Expected<void> {
    // With no windows configured, the ready step has nothing to create and succeeds.
    shell.context.config.windows.clear();
    return {};
  };
  EXPECT_EQ(run_program(loop, err, hooks), kExitOk);
  EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace orvel::app
