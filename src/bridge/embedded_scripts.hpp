#pragma once
#include <map>
#include <string_view>

namespace orvel::bridge {

// Page scripts of src/bridge/scripts, by file name without ".js".
const std::map<std::string_view, std::string_view>& embedded_scripts();

}  // namespace orvel::bridge
