/*
 * Wraps the JSON library so that parsing reports errors as values and refuses deep nesting, and so
 * that output is compact and does not throw on invalid UTF-8. parse_json reads the text twice. A
 * callback reader first measures depth and catches syntax errors without building anything, and
 * only text that passed is then parsed into a value.
 */
#include "common/json.hpp"

namespace orvel {
namespace {

std::string strip_library_prefix(std::string what) {
  // "[json.exception.parse_error.101] parse error at ..." -> "parse error at ..."
  if (!what.empty() && what.front() == '[') {
    // Only a leading bracket group followed by a space is removed; messages of any other shape
    // pass through unchanged.
    auto end = what.find("] ");
    if (end != std::string::npos) what.erase(0, end + 2);
  }
  return what;
}

}  // namespace

Expected<Json> parse_json(std::string_view text) {
  // The SAX-style reader keeps its own stack, so depth is checked without
  // recursion; callbacks see every nested start.
  struct Checker : nlohmann::json_sax<Json> {
    int depth = 0;
    bool too_deep = false;
    // Counts nesting at each object or array start. With the limit at 128, 128 nested arrays pass
    // and the 129th opening bracket stops the read.
    bool enter() {
      if (++depth > kMaxJsonDepth) {
        too_deep = true;
        // Returning false makes the reader stop at once and report failure.
        return false;
      }
      return true;
    }
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return enter(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { --depth; return true; }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override { --depth; return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
      error = strip_library_prefix(ex.what());
      return false;
    }
    std::string error;
  } checker;
  bool valid = Json::sax_parse(text.begin(), text.end(), &checker);
  // Checked before `valid`, because a stop caused by enter also makes the read fail, yet it is not
  // a syntax error and sets no message.
  if (checker.too_deep) return fail("recursion limit exceeded");
  if (!valid) return fail(checker.error.empty() ? "invalid JSON" : checker.error);
  try {
    // The second parse builds the value, and any exception it throws is still turned into an error
    // value.
    return Json::parse(text.begin(), text.end());
  } catch (const std::exception& ex) {
    return fail(strip_library_prefix(ex.what()));
  }
}

std::string to_json_text(const Json& value) {
  // Indent -1 gives compact output, and invalid UTF-8 is replaced with U+FFFD instead of throwing.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string json_string_literal(std::string_view text) {
  return Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace orvel
