/*
 * Builds the error texts that argument readers return. A found JSON value is described by its
 * kind, and for scalars by its text, then wrapped as a type error or a value error that names what
 * was expected.
 */
#include "commands/args.hpp"

#include <sstream>

namespace orvel::commands {

std::string describe_unexpected(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case Json::value_t::number_float: {
      std::string text = value.dump();
      return "floating point `" + text + "`";
    }
    case Json::value_t::string:
      // The string is shown quoted, as JSON writes it; the replace handler stands in for invalid
      // UTF-8 so the dump does not throw.
      return "string " + value.dump(-1, ' ', false, Json::error_handler_t::replace);
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

Error invalid_type(const Json& value, std::string_view expected) {
  return fail("invalid type: " + describe_unexpected(value) + ", expected " + std::string(expected));
}

Error invalid_value(const Json& value, std::string_view expected) {
  return fail("invalid value: " + describe_unexpected(value) + ", expected " + std::string(expected));
}

// Takes a width in bits, as the integer reader passes it (sizeof times 8); any width other than 8,
// 16 or 32 is named as 64-bit.
std::string_view integer_type_name(int bits, bool is_signed) {
  switch (bits) {
    case 8: return is_signed ? "i8" : "u8";
    case 16: return is_signed ? "i16" : "u16";
    case 32: return is_signed ? "i32" : "u32";
    default: return is_signed ? "i64" : "u64";
  }
}

}  // namespace orvel::commands
