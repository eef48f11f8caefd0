/*
 * Prints an overflow message when the thread that called install_stack_overflow_report faults on
 * or just below its stack. The installer gives signal handlers an alternate stack, records that
 * thread's stack bounds, and routes SIGSEGV and SIGBUS to on_fault. on_fault writes the message
 * only for an address in range, then re-raises with the default action so the process still ends
 * by the original signal.
 */
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "host/platform.hpp"

namespace orvel::host {
namespace {

constexpr std::size_t kHandlerStack = 0x5000;
// Faults up to this far below the stack's low end still count as an overflow.
constexpr std::size_t kGuardSlack = 64 * 1024;

// Left at 0 when the stack query fails; on_fault then reports nothing.
std::uintptr_t stack_low = 0;
std::uintptr_t stack_high = 0;

void write_err(const char* text) {
  ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
  (void)ignored;
}

void on_fault(int signal, siginfo_t* info, void*) {
  auto addr = reinterpret_cast<std::uintptr_t>(info->si_addr);
  // A fault just below the main thread's stack is an overflow; anything else
  // keeps the default crash so it is not mistaken for one.
  if (stack_low && addr + kGuardSlack >= stack_low && addr < stack_high) {
    write_err("\nthread 'main' has overflowed its stack\nfatal runtime error: stack overflow\n");
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace

void install_stack_overflow_report() {
  static char handler_stack[kHandlerStack];
  stack_t ss{};
  ss.ss_sp = handler_stack;
  ss.ss_size = sizeof handler_stack;
  if (sigaltstack(&ss, nullptr) != 0) return;

  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    void* base = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attr, &base, &size) == 0) {
      stack_low = reinterpret_cast<std::uintptr_t>(base);
      stack_high = stack_low + size;
    }
    pthread_attr_destroy(&attr);
  }

  struct sigaction action {};
  action.sa_sigaction = on_fault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  sigaction(SIGSEGV, &action, nullptr);
  sigaction(SIGBUS, &action, nullptr);
}

}  // namespace orvel::host
