// The small readers under the transport: percent-decoding, media types,
// decimal ids, and the parse form's size rules.
#include <gtest/gtest.h>

#include "bridge/protocol_request.hpp"
#include "bridge/scripts_text.hpp"

namespace orvel::bridge {
namespace {

// command_from_url takes the URL path and drops the query and fragment. It percent-decodes the
// path and reads the result as UTF-8 lossily: invalid, truncated or surrogate sequences become the
// replacement character EF BF BD. Escapes that aren't two hex digits stay literal, and a URL with
// no path gives an empty command.
TEST(CommandAddressTest, PercentDecodingIsLossy) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"http://ipc.localhost/plugin%3Awindow%7Cset_title", "plugin:window|set_title"},
      {"https://ipc.localhost/plugin%3Aapp%7Cversion?x=1#y", "plugin:app|version"},
      {"http://ipc.localhost/caf%C3%A9", "caf\xC3\xA9"},
      {"http://ipc.localhost/a%FFb", "a\xEF\xBF\xBD" "b"},
      {"http://ipc.localhost/%E2%82", "\xEF\xBF\xBD"},            // truncated sequence: one replacement
      {"http://ipc.localhost/%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"http://ipc.localhost/100%25%zz%4", "100%%zz%4"},
      {"http://ipc.localhost", ""},
  };
  for (const auto& [url, command] : rows) EXPECT_EQ(command_from_url(url), command) << url;
}

// Media types are trimmed and lowercased, and parameters are rewritten after "; ". A quoted value
// may contain ';'. Missing type or subtype parts, a parameter without a name or '=', stray text
// and an unterminated quote are refused.
TEST(MediaTypeTest, ParsesOrRefuses) {
  EXPECT_EQ(*parse_media_type("application/json"), "application/json");
  EXPECT_EQ(*parse_media_type(" Application/JSON "), "application/json");
  EXPECT_EQ(*parse_media_type("application/json;charset=utf-8"), "application/json; charset=utf-8");
  EXPECT_EQ(*parse_media_type("text/plain; a=\"b;c\""), "text/plain; a=\"b;c\"");
  for (const char* bad : {"", "json", "application/", "/json", "a/b; c", "a/b; =d", "a/b x", "a/b; c=\"open"}) {
    EXPECT_FALSE(parse_media_type(bad)) << bad;
  }
}

// One leading plus and any number of leading zeros are accepted. A sign alone, doubled signs,
// minus, whitespace, a decimal point and values above the u32 range are refused.
TEST(DecimalIdTest, Unsigned32Bits) {
  std::uint32_t out = 0;
  EXPECT_TRUE(parse_u32_decimal("+12", out));
  EXPECT_EQ(out, 12u);
  EXPECT_TRUE(parse_u32_decimal("00004294967295", out));
  EXPECT_EQ(out, 4294967295u);
  for (const char* bad : {"", "+", "4294967296", "99999999999999999999999", "-1", " 1", "1.0", "++1"}) {
    EXPECT_FALSE(parse_u32_decimal(bad, out)) << bad;
  }
}

// An object or array text of up to 10240 bytes is used as it is, and 10241 bytes get the
// JSON.parse form. A JSON string is never wrapped, whatever its size. Wrapping escapes backslashes
// and single quotes.
TEST(ReplyArgumentTest, ParseFormRules) {
  std::string at(10240, ' ');
  at.front() = '[';
  at.back() = ']';
  EXPECT_EQ(reply_argument(at), at);
  std::string over = "[" + std::string(10239, ' ') + "]";
  EXPECT_EQ(reply_argument(over), "JSON.parse('" + over + "')");
  std::string text = "\"" + std::string(20000, 'x') + "\"";
  EXPECT_EQ(reply_argument(text), text);
  EXPECT_EQ(parse_form(R"({"a":"it's \"q\""})"), R"(JSON.parse('{"a":"it\'s \\"q\\""}'))");

  // The wrapped form may be 1073741821 bytes at most, escapes included.
  constexpr std::size_t wrapper = 14;
  // The 14 bytes are "JSON.parse('" (12) and "')" (2). Each escape adds one byte, so the largest
  // text fits with no escapes but not with one.
  EXPECT_TRUE(parse_form_fits(kMaxParseFormSize - wrapper, 0));
  EXPECT_FALSE(parse_form_fits(kMaxParseFormSize - wrapper + 1, 0));
  EXPECT_FALSE(parse_form_fits(kMaxParseFormSize - wrapper, 1));
}

}  // namespace
}  // namespace orvel::bridge
