/*
 * Builds the JavaScript texts the shell evaluates in a page: callback calls, JSON.parse wrappers,
 * byte arrays and channel fetches. They are plain string builders, and the reply paths choose
 * among them by size.
 */
#include "bridge/scripts_text.hpp"

namespace orvel::bridge {

std::string callback_script(std::uint32_t id, std::string_view argument) {
  std::string script = "window.__KIVRA_INTERNALS__.runCallback(";
  // The extra 16 covers up to ten digits of the id, the comma and space, and the closing
  // parenthesis.
  script.reserve(script.size() + argument.size() + 16);
  script += std::to_string(id);
  script += ", ";
  script += argument;
  script += ')';
  return script;
}

std::string parse_form(std::string_view json_text) {
  std::string out = "JSON.parse('";
  // The size / 16 term is only an estimate of how many characters need escaping.
  out.reserve(json_text.size() + json_text.size() / 16 + 16);
  for (char c : json_text) {
    if (c == '\\' || c == '\'') out += '\\';
    out += c;
  }
  out += "')";
  return out;
}

bool parse_form_fits(std::size_t length, std::size_t escapes) {
  // The wrapper is 14 characters. For example, 20000 characters with 10 escapes need 20024.
  constexpr std::size_t wrapper = sizeof("JSON.parse('')") - 1;
  return length + escapes + wrapper <= kMaxParseFormSize;
}

std::string reply_argument(std::string_view json_text) {
  // A 12000-character object with 30 apostrophes becomes a JSON.parse call of 12044 characters. A
  // 12000-character string value stays as it is.
  if (json_text.size() > kParseFormThreshold && (json_text.front() == '{' || json_text.front() == '[')) {
    std::size_t escapes = 0;
    for (char c : json_text) escapes += (c == '\\' || c == '\'');
    if (parse_form_fits(json_text.size(), escapes)) return parse_form(json_text);
  }
  return std::string(json_text);
}

std::string byte_array_text(const Bytes& bytes) {
  std::string out;
  // Four characters per byte covers up to three digits plus a comma.
  out.reserve(bytes.size() * 4 + 2);
  out += '[';
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(bytes[i]);
  }
  out += ']';
  return out;
}

std::string array_buffer_expression(const Bytes& bytes) {
  return "new Uint8Array(" + byte_array_text(bytes) + ").buffer";
}

std::string fetch_script(std::uint32_t callback_id, std::uint32_t data_id, std::string_view then_argument) {
  // The data id is sent as a header string. The callback gets then_argument evaluated over the
  // fetched response, and a failed fetch is only logged to the console.
  return "window.__KIVRA_INTERNALS__.invoke('plugin:__KIVRA_CHANNEL__|fetch', null, { headers: { "
         "'Kivra-Channel-Id': '" +
         std::to_string(data_id) + "' } }).then((response) => " + callback_script(callback_id, then_argument) +
         ").catch(console.error)";
}

}  // namespace orvel::bridge
