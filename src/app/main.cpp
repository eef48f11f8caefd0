// The program's entry point: no arguments, no environment of its own.
#include <iostream>

#include "app/startup.hpp"
#include "host/window_system.hpp"

int main() {
  auto loop = orvel::host::make_event_loop();
  return orvel::app::run_program(*loop, std::cerr);
}
