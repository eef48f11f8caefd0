/*
 * Accepts a name only when it decodes as UTF-8 and each code point is one of - / : _, has the
 * Unicode Alphabetic property, or is a decimal, letter or other number.
 */
#include "events/event_name.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace orvel::events {

bool is_valid_event_name(std::string_view name) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
  const auto length = static_cast<std::int32_t>(name.size());
  std::int32_t i = 0;
  while (i < length) {
    UChar32 c;
    // U8_NEXT moves i past one code point and gives a negative value for an ill-formed sequence.
    U8_NEXT(bytes, i, length, c);
    if (c < 0) return false;  // not UTF-8
    if (c == '-' || c == '/' || c == ':' || c == '_') continue;
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) continue;
    const auto category = u_charType(c);
    if (category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER) continue;
    return false;
  }
  return true;
}

}  // namespace orvel::events
