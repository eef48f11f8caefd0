#pragma once
// Base64 as the DevTools protocol carries bodies.
#include <string>
#include <string_view>

#include "bridge/http.hpp"

namespace orvel::host::chromium {

std::string base64_encode(const Bytes& bytes);
// Stops at the first character outside the alphabet (padding included).
Bytes base64_decode(std::string_view text);

}  // namespace orvel::host::chromium
