#pragma once
// The script texts the shell evaluates in a page to deliver replies and
// channel messages, and the size rules that pick their form.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bridge/http.hpp"

namespace orvel::bridge {

// Bodies up to these sizes are written into the script; larger ones are
// stored and fetched by the page.
inline constexpr std::size_t kMaxInlineJson = 8191;
inline constexpr std::size_t kMaxInlineBytes = 1023;
// Replies longer than this, starting with `{` or `[`, are read by the page's
// JSON parser rather than its script compiler.
inline constexpr std::size_t kParseFormThreshold = 10240;
inline constexpr std::size_t kMaxParseFormSize = 1073741821;

// window.__KIVRA_INTERNALS__.runCallback(<id>, <argument>)
std::string callback_script(std::uint32_t id, std::string_view argument);

// JSON.parse('<text with \ and ' escaped>')
std::string parse_form(std::string_view json_text);
// Whether a JSON text of that length, with that many backslashes and
// apostrophes, still fits the parse form's bound once wrapped.
bool parse_form_fits(std::size_t length, std::size_t escapes);
// The argument expression of a reply: the JSON text itself, or its parse form
// when it is long and an object or array.
std::string reply_argument(std::string_view json_text);

// The JSON array of byte values, e.g. [1,2,255].
std::string byte_array_text(const Bytes& bytes);
// new Uint8Array([..]).buffer
std::string array_buffer_expression(const Bytes& bytes);

// The page-side fetch of a stored body, resolving into `then_argument`, a
// JavaScript expression over `response`.
std::string fetch_script(std::uint32_t callback_id, std::uint32_t data_id, std::string_view then_argument);

}  // namespace orvel::bridge
