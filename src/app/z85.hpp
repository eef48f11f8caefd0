#pragma once
// Z85 (ZeroMQ RFC 32): four bytes become five characters of an 85-character
// alphabet, most significant digit first.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::app {

// Input length must be a multiple of 4.
std::optional<std::string> z85_encode(std::span<const std::uint8_t> bytes);
// Input length must be a multiple of 5 and use only the alphabet.
std::optional<std::vector<std::uint8_t>> z85_decode(std::string_view text);

}  // namespace orvel::app
