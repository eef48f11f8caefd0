#pragma once
// The per-run secret every invocation from a page must carry.
#include <string>

#include "common/expected.hpp"

namespace orvel::app {

// 16 bytes from the operating system's cryptographic random source, Z85-encoded
// to 20 characters.
Expected<std::string> make_invoke_key();

}  // namespace orvel::app
