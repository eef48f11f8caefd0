#pragma once
// One JSON type for the whole shell. Ordered, because several payloads are
// part of the page contract down to the order of their members.
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "common/expected.hpp"

namespace orvel {

using Json = nlohmann::ordered_json;

// Parses JSON text. Nesting deeper than kMaxJsonDepth is refused instead of
// recursing, so hostile input cannot exhaust the stack. The error is the
// reader's description without the library's internal prefix.
inline constexpr int kMaxJsonDepth = 128;
Expected<Json> parse_json(std::string_view text);

// Compact JSON text of a value, as the page receives it.
std::string to_json_text(const Json& value);

// The JSON literal of a string (quotes and escapes included).
std::string json_string_literal(std::string_view text);

}  // namespace orvel
