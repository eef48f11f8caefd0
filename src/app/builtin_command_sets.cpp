#include "app/builtin_command_sets.hpp"

namespace orvel::app {

Expected<void> register_builtin_command_sets(Shell&) {
  return {};
}

}  // namespace orvel::app
