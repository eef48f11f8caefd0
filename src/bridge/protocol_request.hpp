#pragma once
// Reading an HTTP request of the ipc protocol into an invocation. The checks
// run in a fixed order and the first failure is the answer, so a page always
// learns about the earliest problem of its request.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bridge/http.hpp"
#include "bridge/invocation.hpp"
#include "common/expected.hpp"

namespace orvel::bridge {

// Larger bodies are refused before they are parsed or copied: a page has no
// business sending more through a single invocation, and a runaway one must
// not take the shell's memory with it.
inline constexpr std::size_t kMaxRequestBody = 64 * 1024 * 1024;

Expected<Invocation> parse_protocol_request(HttpRequest request);

// Pieces of the parse, exposed for their own tests.
std::string command_from_url(std::string_view url);
std::string percent_decode_lossy(std::string_view text);
std::string utf8_lossy(std::string_view bytes);
// Tab and 32..126 only.
bool is_visible_header_value(std::string_view value);
// Digits with an optional leading '+', within 32 bits.
bool parse_u32_decimal(std::string_view text, std::uint32_t& out);
// A media type in its canonical text ("type/subtype; name=value"), or an error.
Expected<std::string> parse_media_type(std::string_view value);

}  // namespace orvel::bridge
