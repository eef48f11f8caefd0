/*
 * Draws 16 random bytes from the host and Z85-encodes them; if the random source fails, its error
 * is returned.
 */
#include "app/invoke_key.hpp"

#include <array>
#include <cstdint>

#include "app/z85.hpp"
#include "host/platform.hpp"

namespace orvel::app {

Expected<std::string> make_invoke_key() {
  std::array<std::uint8_t, 16> bytes{};
  if (auto r = host::random_bytes(bytes.data(), bytes.size()); !r) return fail(r.error());
  return *z85_encode(bytes);
}

}  // namespace orvel::app
