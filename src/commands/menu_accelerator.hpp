#pragma once
// Accelerator text ("CmdOrCtrl+Shift+K") to a key combination.
#include <string_view>

#include "common/expected.hpp"
#include "host/menu_host.hpp"

namespace orvel::menu {

Expected<host::Accelerator> parse_accelerator(std::string_view text);

}  // namespace orvel::menu
