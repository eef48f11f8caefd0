#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "host/platform.hpp"

namespace orvel::host {

Expected<void> random_bytes(std::uint8_t* out, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size) {
    ssize_t n = getrandom(out + filled, size - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(std::string("getrandom failed: ") + std::strerror(errno));
    }
    filled += static_cast<std::size_t>(n);
  }
  return {};
}

std::uint32_t random_u32() {
  std::uint8_t bytes[4] = {};
  // getrandom without GRND_NONBLOCK only fails before the kernel pool is
  // seeded at boot; there is no sensible fallback, so retry.
  while (!random_bytes(bytes, sizeof bytes)) {
  }
  return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8) |
         std::uint32_t(bytes[3]);
}

}  // namespace orvel::host
