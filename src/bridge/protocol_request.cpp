/*
 * Turns a request to the ipc host into an invocation. The command is the percent-decoded URL path,
 * and Content-Type decides whether the body stays as bytes or is parsed as JSON. The invoke key,
 * Origin, callback id and error id come from headers. Helpers do lossy UTF-8 repair, percent
 * decoding, strict u32 parsing and media type normalization. Checks run in a fixed order, and the
 * first one that fails supplies the error text.
 */
#include "bridge/protocol_request.hpp"

#include "acl/authorize.hpp"

namespace orvel::bridge {
namespace {

constexpr std::string_view kJson = "application/json";
constexpr std::string_view kOctetStream = "application/octet-stream";

// Returns -1 for anything that is not a hex digit; callers test both digits before combining them.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the valid UTF-8 sequence at `i`, or 0 with `bad` set to the
// length of the maximal invalid prefix that one U+FFFD replaces.
std::size_t utf8_sequence(std::string_view s, std::size_t i, std::size_t& bad) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = byte(i);
  if (c < 0x80) return 1;
  std::size_t need;
  // lo and hi bound only the second byte; every later byte must lie in 80..BF.
  unsigned char lo = 0x80, hi = 0xBF;
  // C0 and C1 are left out because they could only form overlong encodings of ASCII.
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    // E0 needs A0 or more to exclude overlong forms, and ED at most 9F to exclude surrogates; F0
    // and F4 likewise keep four-byte sequences within U+10000..U+10FFFF.
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    bad = 1;
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    // A sequence cut short by the end of input replaces the bytes read so far; e.g. E2 82 at the
    // end becomes one U+FFFD with bad = 2.
    if (i + k >= s.size()) {
      bad = k;
      return 0;
    }
    unsigned char next = byte(i + k);
    // The byte at k is not consumed: E2 41 gives bad = 1, so one U+FFFD replaces E2 and 41 is then
    // read again as "A".
    if (next < (k == 1 ? lo : 0x80) || next > (k == 1 ? hi : 0xBF)) {
      bad = k;
      return 0;
    }
  }
  return need + 1;
}

// HTTP token characters: letters, digits and the listed symbols, with no space, slash, semicolon,
// equals sign or quote.
bool is_token_char(char c) {
  if (c >= 'a' && c <= 'z') return true;
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= '0' && c <= '9') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

// Strips only spaces and tabs, the optional whitespace allowed around media type parameters.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// One header read with the three outcomes the parse distinguishes.
Expected<std::string> visible_header(const Headers& headers, std::string_view name, const std::string& missing,
                                     const std::string& not_a_string) {
  // Finds the first header of that name, ignoring case; a value with control bytes other than tab,
  // or with non-ASCII bytes, gets the not_a_string text.
  const std::string* value = headers.find(name);
  if (!value) return fail(missing);
  if (!is_visible_header_value(*value)) return fail(not_a_string);
  return *value;
}

Expected<std::uint32_t> callback_header(const Headers& headers, std::string_view name, std::string_view label) {
  // With the label "callback", the texts read e.g. "Kivra callback header value must be a numeric
  // string".
  std::string prefix = "Kivra " + std::string(label) + " header value must be a ";
  auto text = visible_header(headers, name, "missing " + std::string(name) + " header", prefix + "string");
  if (!text) return fail(text.error());
  std::uint32_t id = 0;
  if (!parse_u32_decimal(*text, id)) return fail(prefix + "numeric string");
  return id;
}

}  // namespace

// Valid sequences are copied unchanged; each invalid stretch becomes the three bytes of U+FFFD, so
// the output can outgrow the reserved size.
std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t bad = 0;
    std::size_t n = utf8_sequence(bytes, i, bad);
    if (n) {
      out.append(bytes.substr(i, n));
      i += n;
    } else {
      out += "\xEF\xBF\xBD";
      i += bad;
    }
  }
  return out;
}

std::string percent_decode_lossy(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Needs two characters after the percent sign; "%4", "%zz" or a trailing "%" stay literal.
    // Decoded bytes such as %FF can form invalid UTF-8, which utf8_lossy then replaces.
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        bytes += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    bytes += text[i];
  }
  return utf8_lossy(bytes);
}

std::string command_from_url(std::string_view url) {
  // The path of an absolute URL: after "scheme://authority", up to the query.
  std::size_t start = 0;
  if (auto scheme_end = url.find("://"); scheme_end != std::string_view::npos) {
    start = url.find('/', scheme_end + 3);
    if (start == std::string_view::npos) return "";
  }
  std::string_view path = url.substr(start);
  path = path.substr(0, path.find_first_of("?#"));
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return percent_decode_lossy(path);
}

// Accepts only tab and bytes 32..126, so DEL and every byte above 127 fail.
bool is_visible_header_value(std::string_view value) {
  for (unsigned char c : value) {
    if (c != '\t' && (c < 32 || c > 126)) return false;
  }
  return true;
}

// Accepts an optional "+" and at least one digit; leading zeros are fine ("007" gives 7). The
// running check stops at the first digit past 4294967295, so "4294967296" fails. out is left
// untouched on failure.
bool parse_u32_decimal(std::string_view text, std::uint32_t& out) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > 0xFFFFFFFFull) return false;
  }
  out = static_cast<std::uint32_t>(value);
  return true;
}

// " Application/JSON ; Charset=UTF-8 " becomes "application/json; charset=UTF-8": the type,
// subtype and parameter names are lowered, while parameter values keep their case.
Expected<std::string> parse_media_type(std::string_view value) {
  // type "/" subtype *( OWS ";" OWS name "=" ( token / quoted-string ) )
  const auto unknown = fail("unknown content type");
  std::string_view rest = trim(value);
  auto take_token = [&](std::string_view& s) {
    std::size_t n = 0;
    while (n < s.size() && is_token_char(s[n])) ++n;
    auto token = s.substr(0, n);
    s.remove_prefix(n);
    return token;
  };
  auto type = take_token(rest);
  if (type.empty() || rest.empty() || rest.front() != '/') return unknown;
  rest.remove_prefix(1);
  auto subtype = take_token(rest);
  if (subtype.empty()) return unknown;
  std::string canonical = lower(type) + "/" + lower(subtype);
  while (true) {
    rest = trim(rest);
    if (rest.empty()) break;
    if (rest.front() != ';') return unknown;
    rest = trim(rest.substr(1));
    if (rest.empty()) break;  // a trailing ';' carries nothing
    auto name = take_token(rest);
    if (name.empty() || rest.empty() || rest.front() != '=') return unknown;
    rest.remove_prefix(1);
    std::string parameter_value;
    // A quoted value keeps its quotes and backslash escapes as written; a missing closing quote
    // rejects the whole type.
    if (!rest.empty() && rest.front() == '"') {
      std::size_t i = 1;
      parameter_value = "\"";
      for (; i < rest.size() && rest[i] != '"'; ++i) {
        // A backslash is copied together with the next character, so "a\"b" inside quotes does not
        // end at the escaped quote.
        if (rest[i] == '\\' && i + 1 < rest.size()) parameter_value += rest[i++];
        parameter_value += rest[i];
      }
      if (i >= rest.size()) return unknown;
      parameter_value += '"';
      rest.remove_prefix(i + 1);
    } else {
      parameter_value = std::string(take_token(rest));
      if (parameter_value.empty()) return unknown;
    }
    canonical += "; " + lower(name) + "=" + parameter_value;
  }
  return canonical;
}

Expected<Invocation> parse_protocol_request(HttpRequest request) {
  Invocation invocation;
  invocation.command = command_from_url(request.url);

  // Without a Content-Type the body is taken as raw bytes; a Content-Type with control or
  // non-ASCII bytes is ignored rather than rejected.
  std::string content_type(kOctetStream);
  if (const std::string* value = request.headers.find("Content-Type"); value && is_visible_header_value(*value)) {
    auto parsed = parse_media_type(*value);
    if (!parsed) return fail(parsed.error());
    content_type = std::move(*parsed);
  }

  auto key = visible_header(request.headers, "Kivra-Invoke-Key", "missing Kivra-Invoke-Key header",
                            "Kivra invoke key header value must be a string");
  if (!key) return fail(key.error());
  invocation.invoke_key = std::move(*key);

  auto origin = visible_header(request.headers, "Origin", "missing Origin header", "Origin header value must be a string");
  if (!origin) return fail(origin.error());
  // The Origin must parse as a URL origin, and its original text is kept for classification later.
  if (!acl::parse_url_origin(*origin)) return fail("Origin header is not a valid URL");
  invocation.origin_url = std::move(*origin);

  auto callback = callback_header(request.headers, "Kivra-Callback", "callback");
  if (!callback) return fail(callback.error());
  invocation.callback = *callback;
  auto error = callback_header(request.headers, "Kivra-Error", "error");
  if (!error) return fail(error.error());
  invocation.error = *error;

  // Checked only after all headers pass, so a bad header is reported first even for an oversized
  // body.
  if (request.body.size() > kMaxRequestBody) {
    return fail("request body of " + std::to_string(request.body.size()) + " bytes exceeds the limit of " +
                std::to_string(kMaxRequestBody) + " bytes");
  }
  // The canonical type is compared as a whole, so "application/json; charset=utf-8" matches
  // neither and is reported as not implemented.
  if (ascii_iequals(content_type, kOctetStream)) {
    invocation.body = std::move(request.body);
  } else if (ascii_iequals(content_type, kJson)) {
    // An empty JSON body becomes an empty object, the same default an Invocation starts with.
    if (request.body.empty()) {
      invocation.body = Json::object();
    } else {
      auto json = parse_json(std::string_view(reinterpret_cast<const char*>(request.body.data()), request.body.size()));
      if (!json) return fail(json.error());
      invocation.body = std::move(*json);
    }
  } else {
    return fail("content type " + content_type + " is not implemented");
  }
  // Every header, including those read above, is passed on to the command.
  invocation.headers = std::move(request.headers);
  return invocation;
}

}  // namespace orvel::bridge
