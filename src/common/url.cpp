/*
 * Implements URL parsing and serialisation after the URL Standard's state machine; non-ASCII
 * domains are refused. Url::parse runs UrlParser from its start state to fill the scheme,
 * credentials, host, port, path, query and fragment of a Url, then serialize builds href_ from
 * those fields, which the getters also read. Hosts go through parse_host, which applies IPv6,
 * opaque, IPv4 or domain rules. Components are percent-encoded with one of the nested sets in
 * kEncodeTable. The url_component functions canonicalise a single component by running the same
 * parser from a state override on a scratch Url.
 */
#include "common/url.hpp"

#include <array>
#include <charconv>

namespace orvel {
namespace {

// ---- character classes and percent-encode sets ----------------------------

bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_hex(int c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char to_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
// Assumes c is already a hex digit; letters of either case map to 10 through 15.
int hex_value(int c) { return is_digit(c) ? c - '0' : (to_lower(static_cast<char>(c)) - 'a' + 10); }

// One bit per encode set, so a single table byte answers membership in all six sets.
enum EncodeSet : std::uint8_t {
  kC0 = 1,
  kFragment = 2,
  kQuery = 4,
  kSpecialQuery = 8,
  kPath = 16,
  kUserinfo = 32,
};

// One bit per set for each byte; the sets nest, so each is built from the
// previous one.
constexpr std::array<std::uint8_t, 256> make_encode_table() {
  std::array<std::uint8_t, 256> table{};
  auto in = [](int c, std::string_view extra) {
    for (char e : extra)
      if (c == e) return true;
    return false;
  };
  for (int c = 0; c < 256; ++c) {
    // Example of the nesting: a space is in every set but C0; '#' is in the query, special-query,
    // path and userinfo sets but not the fragment set; an apostrophe is only in the special-query
    // set.
    bool c0 = c < 0x20 || c > 0x7E;
    bool fragment = c0 || in(c, " \"<>`");
    bool query = c0 || in(c, " \"#<>");
    bool special_query = query || c == '\'';
    bool path = query || in(c, "?^`{}");
    bool userinfo = path || in(c, "/:;=@[\\]|");
    table[c] = static_cast<std::uint8_t>((c0 ? kC0 : 0) | (fragment ? kFragment : 0) | (query ? kQuery : 0) |
                                         (special_query ? kSpecialQuery : 0) | (path ? kPath : 0) |
                                         (userinfo ? kUserinfo : 0));
  }
  return table;
}
// Built at compile time and indexed by the byte read as unsigned char.
constexpr auto kEncodeTable = make_encode_table();

void append_encoded(std::string& out, char c, EncodeSet set) {
  auto u = static_cast<unsigned char>(c);
  // Bytes above 0x7E are in C0 and so in every set, so non-ASCII text is escaped byte by byte. For
  // example, a space under kPath becomes "%20" and the byte 0xE9 becomes "%E9".
  if (kEncodeTable[u] & set) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[u >> 4];
    out += kHex[u & 15];
  } else {
    out += c;
  }
}

// The reserve covers the case with no escapes; each escaped byte adds two more characters.
std::string encode(std::string_view text, EncodeSet set) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) append_encoded(out, c, set);
  return out;
}

// A host containing any of these characters is rejected, both for opaque hosts and, through
// is_forbidden_domain_char, for domains.
bool is_forbidden_host_char(char c) {
  switch (c) {
    case '\0': case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':': case '<':
    case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

bool is_forbidden_domain_char(char c) {
  auto u = static_cast<unsigned char>(c);
  // Domains also refuse C0 controls, '%' and DEL. Since domains are decoded first, this catches a
  // literal '%' as well as one decoded from "%25".
  return is_forbidden_host_char(c) || u < 0x20 || c == '%' || u == 0x7F;
}

// ---- hosts ---------------------------------------------------------------

// An IPv4 part: decimal, 0x-hex or 0-octal. nullopt when not a number; values
// are capped just above 2^32 so overflow cannot wrap.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view text) {
  // Empty parts are not numbers, so "1..2" fails as an IPv4 address.
  if (text.empty()) return std::nullopt;
  int radix = 10;
  // Examples: "0x1F" is 31, "017" is 15, a lone "0" is decimal 0, and "0x" with no digits is 0.
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    radix = 16;
    text.remove_prefix(2);
  } else if (text.size() >= 2 && text[0] == '0') {
    radix = 8;
    text.remove_prefix(1);
  }
  std::uint64_t value = 0;
  for (char c : text) {
    int digit;
    if (radix == 16 && is_hex(c)) digit = hex_value(c);
    else if (radix == 10 && is_digit(c)) digit = c - '0';
    else if (radix == 8 && c >= '0' && c <= '7') digit = c - '0';
    else return std::nullopt;
    value = value * radix + digit;
    // The clamp keeps the value above any valid part (at most 2^32 - 1), so callers still reject
    // it, and value * 16 can never overflow 64 bits.
    if (value > (std::uint64_t{1} << 33)) value = std::uint64_t{1} << 33;
  }
  return value;
}

std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    auto dot = text.find('.', start);
    // Every dot yields a part. "a..b" gives a, empty, b; a trailing dot gives an empty last part;
    // "" gives one empty part.
    parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

bool ends_in_a_number(std::string_view domain) {
  auto parts = split_dots(domain);
  // A single trailing dot is ignored, so "1.2.3.4." still ends in a number. An input such as "."
  // does not.
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  auto last = parts.back();
  // Plain decimal digits count directly. Otherwise the last part must parse as hex or octal, so
  // "foo.0x10" counts and "foo.0x1g" does not.
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  return parse_ipv4_number(last).has_value();
}

std::optional<std::string> parse_ipv4(std::string_view domain) {
  auto parts = split_dots(domain);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  // The caller already decided this host must be an address, so more than four parts make the host
  // fail.
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (auto part : parts) {
    auto n = parse_ipv4_number(part);
    if (!n) return std::nullopt;
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return std::nullopt;
  if (numbers.back() >= (std::uint64_t{1} << (8 * (5 - numbers.size())))) return std::nullopt;
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  std::string out;
  // The 32-bit address is printed as four dotted decimal bytes, most significant first.
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift) out += '.';
  }
  return out;
}

std::optional<std::string> parse_ipv6(std::string_view input) {
  // piece is the next 16-bit slot to fill, compress is the slot where "::" stood (-1 if none), and
  // at() returns -1 past the end.
  std::array<std::uint16_t, 8> address{};
  int piece = 0;
  int compress = -1;
  std::size_t p = 0;
  auto at = [&](std::size_t i) -> int { return i < input.size() ? static_cast<unsigned char>(input[i]) : -1; };
  // A leading colon is valid only as the start of "::".
  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    compress = ++piece;
  }
  while (at(p) != -1) {
    if (piece == 8) return std::nullopt;
    if (at(p) == ':') {
      // A second "::" is refused.
      if (compress != -1) return std::nullopt;
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    int length = 0;
    // At most four hex digits are read per piece. A fifth digit is left unread, is neither ':' nor
    // the end, and fails below.
    while (length < 4 && is_hex(at(p))) {
      value = value * 16 + hex_value(at(p));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      // An embedded IPv4 address fills the last two pieces.
      if (length == 0) return std::nullopt;
      // The hex digits just read were really the first decimal number, so the position steps back
      // over them to reread them in decimal.
      p -= length;
      // The IPv4 part needs two free slots, so it cannot start after slot 6.
      if (piece > 6) return std::nullopt;
      int numbers_seen = 0;
      while (at(p) != -1) {
        int v4 = -1;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4) ++p;
          else return std::nullopt;
        }
        if (!is_digit(at(p))) return std::nullopt;
        while (is_digit(at(p))) {
          int number = at(p) - '0';
          // Leading zeros are refused: "01" fails, while a lone "0" is fine.
          if (v4 == -1) v4 = number;
          else if (v4 == 0) return std::nullopt;
          else v4 = v4 * 10 + number;
          if (v4 > 255) return std::nullopt;
          ++p;
        }
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + v4);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (at(p) == ':') {
      ++p;
      // A trailing single colon, as in "1:", fails.
      if (at(p) == -1) return std::nullopt;
    } else if (at(p) != -1) {
      return std::nullopt;
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  // The pieces written after "::" are moved to the end of the array, and zeros fill the gap.
  // Example: "1::2" writes 1 and 2, then the 2 is swapped into the last slot, giving
  // 1,0,0,0,0,0,0,2.
  if (compress != -1) {
    int swaps = piece - compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }

  // Serialise, compressing the first longest run of two or more zero pieces.
  int best_start = -1, best_len = 1;
  // best_len starts at 1, so only runs of two or more zero pieces are compressed, and the strict
  // comparison keeps the first of equal runs. Example: 2001:db8:0:0:1:0:0:1 becomes
  // "[2001:db8::1:0:0:1]".
  for (int i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best_len) {
      best_start = i;
      best_len = j - i;
    }
    i = j;
  }
  std::string out = "[";
  bool ignore_zero = false;
  for (int i = 0; i < 8; ++i) {
    if (ignore_zero && address[i] == 0) continue;
    ignore_zero = false;
    if (i == best_start) {
      // At slot 0 both colons are written; elsewhere the previous piece already ended in one.
      out += i == 0 ? "::" : ":";
      ignore_zero = true;
      continue;
    }
    char buffer[8];
    // to_chars in base 16 writes lowercase digits without leading zeros, so 0x0DB8 becomes "db8".
    auto end = std::to_chars(buffer, buffer + sizeof buffer, address[i], 16).ptr;
    out.append(buffer, end);
    if (i != 7) out += ':';
  }
  out += ']';
  return out;
}

// Opaque hosts keep their case and are not decoded; only C0 controls, DEL and non-ASCII bytes are
// escaped.
std::optional<std::string> parse_opaque_host(std::string_view input) {
  for (char c : input)
    if (is_forbidden_host_char(c)) return std::nullopt;
  return encode(input, kC0);
}

// The host parser. `special` selects domain rules over opaque-host rules.
std::optional<std::string> parse_host(std::string_view input, bool special) {
  // A bracketed host is parsed as IPv6 for special and non-special schemes alike. The brackets are
  // stripped before parsing and written back by parse_ipv6.
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']' || input.size() < 2) return std::nullopt;
    return parse_ipv6(input.substr(1, input.size() - 2));
  }
  if (!special) return parse_opaque_host(input);
  // Special hosts are percent-decoded first, so "EXAMPLE%2Ecom" ends as "example.com" after
  // lowercasing.
  std::string domain = percent_decode(input);
  // Non-ASCII domains need IDNA processing, which this parser does not do.
  for (char& c : domain) {
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
    c = to_lower(c);
  }
  if (domain.empty()) return std::nullopt;
  for (char c : domain)
    if (is_forbidden_domain_char(c)) return std::nullopt;
  if (ends_in_a_number(domain)) return parse_ipv4(domain);
  return domain;
}

// ---- path helpers --------------------------------------------------------

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (to_lower(a[i]) != to_lower(b[i])) return false;
  return true;
}

// Percent-encoded dots count, in either case: "%2E" is a single dot and ".%2e" a double dot.
bool is_single_dot(std::string_view s) { return s == "." || equals_ignoring_case(s, "%2e"); }

bool is_double_dot(std::string_view s) {
  return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") ||
         equals_ignoring_case(s, "%2e%2e");
}

// '|' is accepted here as a drive separator; the Path state rewrites it to ':'.
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
bool is_normalized_windows_drive_letter(std::string_view s) { return s.size() == 2 && is_alpha(s[0]) && s[1] == ':'; }

// The drive letter must be followed by the end or a separator: "c:/x" and "c:" qualify, "c:x" does
// not.
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

}  // namespace

// ---- the parser ------------------------------------------------------------

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Malformed escapes are copied unchanged: "%zz" and a "%4" at the end stay as they are, while
    // "%41" becomes 'A'.
    if (text[i] == '%' && i + 2 < text.size() && is_hex(text[i + 1]) && is_hex(text[i + 2])) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::optional<std::uint16_t> Url::default_port(std::string_view scheme) {
  // The Port state uses this to drop a port equal to the scheme's default.
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

// file is special but has no default port.
bool Url::is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

bool Url::is_special() const { return is_special_scheme(scheme_); }

// Each value names one step of the parser. None, as override_, means a full parse, which starts at
// SchemeStart.
enum class UrlParserState {
  SchemeStart,
  Scheme,
  NoScheme,
  SpecialRelativeOrAuthority,
  PathOrAuthority,
  Relative,
  RelativeSlash,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  Authority,
  Host,
  Hostname,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
  None,
};

// The state machine of the URL Standard's basic parser. With a state
// override it parses one component into an existing URL (as the URL setters
// do); the result is then only success or failure.
class UrlParser {
 public:
  UrlParser(std::string_view input, const Url* base, Url& url, UrlParserState override)
      : base_(base), url_(url), override_(override) {
    // Trimming happens only for full parses; a component value set through an override keeps its
    // leading and trailing spaces.
    if (override == UrlParserState::None) {
      // Leading and trailing C0 controls and spaces are dropped.
      while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) input.remove_prefix(1);
      while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) input.remove_suffix(1);
    }
    input_.reserve(input.size());
    for (char c : input)
      if (c != '\t' && c != '\n' && c != '\r') input_ += c;
  }

  bool run();

 private:
  // -1 stands for the end of input, so each state sees the end as one more character.
  int at(std::size_t i) const { return i < input_.size() ? static_cast<unsigned char>(input_[i]) : -1; }
  std::string_view remaining() const {
    return pointer_ + 1 < input_.size() ? std::string_view(input_).substr(pointer_ + 1) : std::string_view();
  }
  bool special() const { return Url::is_special_scheme(url_.scheme_); }
  bool has_credentials() const { return !url_.username_.empty() || !url_.password_.empty(); }
  void shorten_path() {
    auto& path = url_.path_;
    if (url_.scheme_ == "file" && path.size() == 1 && is_normalized_windows_drive_letter(path[0])) return;
    if (!path.empty()) path.pop_back();
  }
  bool is_override() const { return override_ != UrlParserState::None; }

  const Url* base_;
  // The Url being filled. In override mode it already holds the other components, which states
  // such as Host and Port consult.
  Url& url_;
  UrlParserState override_;
  std::string input_;
  // Index into input_ of the character being read. It wraps to the maximum value when a state
  // steps back from 0.
  std::size_t pointer_ = 0;
};

bool UrlParser::run() {
  // An override starts in the state of the component being set; a full parse starts at the scheme.
  UrlParserState state = is_override() ? override_ : UrlParserState::SchemeStart;
  std::string buffer;
  // at_sign_seen and password_token_seen carry the credential split across several '@', and
  // inside_brackets keeps IPv6 colons from starting a port.
  bool at_sign_seen = false, inside_brackets = false, password_token_seen = false;

  // `pointer_` is unsigned; "decrease pointer" followed by the loop's
  // increase is done with wrap-around, which unsigned arithmetic defines.
  for (;; ++pointer_) {
    const int c = at(pointer_);
    switch (state) {
      case UrlParserState::SchemeStart:
        if (is_alpha(c)) {
          buffer += to_lower(static_cast<char>(c));
          state = UrlParserState::Scheme;
        } else if (!is_override()) {
          // If the input does not start with a letter, the same character is reread as schemeless
          // input, such as "/path" against a base.
          state = UrlParserState::NoScheme;
          --pointer_;
        } else {
          return false;
        }
        break;

      case UrlParserState::Scheme:
        if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
          buffer += to_lower(static_cast<char>(c));
        } else if (c == ':') {
          // The scheme is stored lowercased, so "HTTP:" gives "http".
          url_.scheme_ = buffer;
          buffer.clear();
          if (url_.scheme_ == "file") {
            state = UrlParserState::File;
          } else if (special() && base_ && base_->scheme_ == url_.scheme_) {
            state = UrlParserState::SpecialRelativeOrAuthority;
          } else if (special()) {
            state = UrlParserState::SpecialAuthoritySlashes;
          } else if (at(pointer_ + 1) == '/') {
            state = UrlParserState::PathOrAuthority;
            ++pointer_;
          } else {
            // Anything else, such as "mailto:x", gets an opaque path: one string that later
            // characters are appended to.
            url_.opaque_path_ = true;
            url_.path_.assign(1, std::string());
            state = UrlParserState::OpaquePath;
          }
        } else if (!is_override()) {
          buffer.clear();
          state = UrlParserState::NoScheme;
          // No colon ended the scheme, so the whole input is reread from the start as schemeless;
          // the loop's increment turns -1 into 0.
          pointer_ = static_cast<std::size_t>(-1);  // start over
        } else {
          return false;
        }
        break;

      case UrlParserState::NoScheme:
        // Schemeless input needs a base, and an opaque-path base accepts only a fragment: "#x"
        // against "mailto:a" gives "mailto:a#x".
        if (!base_ || (base_->opaque_path_ && c != '#')) return false;
        if (base_->opaque_path_ && c == '#') {
          url_.scheme_ = base_->scheme_;
          url_.opaque_path_ = true;
          url_.path_ = base_->path_;
          url_.query_ = base_->query_;
          url_.fragment_ = "";
          state = UrlParserState::Fragment;
        } else {
          // A file base sends relative input through the file states, so drive letters and hosts
          // follow file rules.
          state = base_->scheme_ != "file" ? UrlParserState::Relative : UrlParserState::File;
          --pointer_;
        }
        break;

      case UrlParserState::SpecialRelativeOrAuthority:
        if (c == '/' && at(pointer_ + 1) == '/') {
          state = UrlParserState::SpecialAuthorityIgnoreSlashes;
          ++pointer_;
        } else {
          state = UrlParserState::Relative;
          --pointer_;
        }
        break;

      case UrlParserState::PathOrAuthority:
        if (c == '/') {
          state = UrlParserState::Authority;
        } else {
          state = UrlParserState::Path;
          --pointer_;
        }
        break;

      case UrlParserState::Relative:
        url_.scheme_ = base_->scheme_;
        if (c == '/' || (special() && c == '\\')) {
          state = UrlParserState::RelativeSlash;
        } else {
          url_.username_ = base_->username_;
          url_.password_ = base_->password_;
          url_.host_ = base_->host_;
          url_.port_ = base_->port_;
          url_.path_ = base_->path_;
          url_.query_ = base_->query_;
          // Empty input copies the base without its fragment. "?q" replaces only the query, and
          // "#f" only the fragment.
          if (c == '?') {
            url_.query_ = "";
            state = UrlParserState::Query;
          } else if (c == '#') {
            url_.fragment_ = "";
            state = UrlParserState::Fragment;
          } else if (c != -1) {
            url_.query_.reset();
            shorten_path();
            state = UrlParserState::Path;
            --pointer_;
          }
        }
        break;

      case UrlParserState::RelativeSlash:
        // Two slashes, or backslashes for special schemes, start a new authority, as in
        // "//other/x".
        if (special() && (c == '/' || c == '\\')) {
          state = UrlParserState::SpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
          state = UrlParserState::Authority;
        } else {
          // A single slash, as in "/x", keeps the base's credentials, host and port; only the path
          // is new.
          url_.username_ = base_->username_;
          url_.password_ = base_->password_;
          url_.host_ = base_->host_;
          url_.port_ = base_->port_;
          state = UrlParserState::Path;
          --pointer_;
        }
        break;

      case UrlParserState::SpecialAuthoritySlashes:
        state = UrlParserState::SpecialAuthorityIgnoreSlashes;
        // Without "//", the character is reread, so "http:example.com" still takes example.com as
        // its host.
        if (c == '/' && at(pointer_ + 1) == '/') ++pointer_;
        else --pointer_;
        break;

      case UrlParserState::SpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state = UrlParserState::Authority;
          --pointer_;
        }
        break;

      case UrlParserState::Authority:
        if (c == '@') {
          if (at_sign_seen) buffer.insert(0, "%40");
          at_sign_seen = true;
          for (char b : buffer) {
            // Only the first ':' splits the username from the password; later colons are encoded
            // into the password.
            if (b == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            append_encoded(password_token_seen ? url_.password_ : url_.username_, b, kUserinfo);
          }
          buffer.clear();
        } else if (c == -1 || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          if (at_sign_seen && buffer.empty()) return false;
          // Rewinds to just before the host text, so the Host state rereads what followed the last
          // '@', such as "h" in "u:p@h/".
          pointer_ -= buffer.size() + 1;
          buffer.clear();
          state = UrlParserState::Host;
        } else {
          buffer += static_cast<char>(c);
        }
        break;

      case UrlParserState::Host:
      case UrlParserState::Hostname:
        // Setting the host of a file URL is handled by FileHost.
        if (is_override() && url_.scheme_ == "file") {
          --pointer_;
          state = UrlParserState::FileHost;
        } else if (c == ':' && !inside_brackets) {
          if (buffer.empty()) return false;
          if (override_ == UrlParserState::Hostname) return false;  // a hostname alone has no port
          auto host = parse_host(buffer, special());
          if (!host) return false;
          url_.host_ = std::move(*host);
          buffer.clear();
          state = UrlParserState::Port;
        } else if (c == -1 || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          --pointer_;
          if (special() && buffer.empty()) return false;
          // Clearing the host of a URL that has credentials or a port is ignored rather than
          // failing, and the URL stays unchanged.
          if (is_override() && buffer.empty() && (has_credentials() || url_.port_)) return true;
          auto host = parse_host(buffer, special());
          if (!host) return false;
          url_.host_ = std::move(*host);
          buffer.clear();
          state = UrlParserState::PathStart;
          if (is_override()) return true;
        } else {
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
          buffer += static_cast<char>(c);
        }
        break;

      case UrlParserState::Port:
        if (is_digit(c)) {
          buffer += static_cast<char>(c);
        } else if (c == -1 || c == '/' || c == '?' || c == '#' || (special() && c == '\\') || is_override()) {
          if (is_override() && buffer.empty()) return false;  // no digits at all
          if (!buffer.empty()) {
            unsigned long port = 0;
            for (char d : buffer) {
              port = port * 10 + (d - '0');
              // The check runs after every digit, so a long run of digits cannot overflow; 65536
              // fails.
              if (port > 65535) return false;
            }
            if (Url::default_port(url_.scheme_) == port) url_.port_.reset();
            else url_.port_ = static_cast<std::uint16_t>(port);
            buffer.clear();
          }
          if (is_override()) return true;
          state = UrlParserState::PathStart;
          --pointer_;
        } else {
          return false;
        }
        break;

      case UrlParserState::File:
        // file URLs always have a host, possibly empty, so they serialise with "//".
        url_.scheme_ = "file";
        url_.host_ = "";
        if (c == '/' || c == '\\') {
          state = UrlParserState::FileSlash;
        } else if (base_ && base_->scheme_ == "file") {
          url_.host_ = base_->host_;
          url_.path_ = base_->path_;
          url_.query_ = base_->query_;
          if (c == '?') {
            url_.query_ = "";
            state = UrlParserState::Query;
          } else if (c == '#') {
            url_.fragment_ = "";
            state = UrlParserState::Fragment;
          } else if (c != -1) {
            url_.query_.reset();
            // A reference that starts with a drive letter, such as "D|/x" against a file base,
            // replaces the whole base path instead of only its last segment.
            if (!starts_with_windows_drive_letter(std::string_view(input_).substr(pointer_))) shorten_path();
            else url_.path_.clear();
            state = UrlParserState::Path;
            --pointer_;
          }
        } else {
          state = UrlParserState::Path;
          --pointer_;
        }
        break;

      case UrlParserState::FileSlash:
        if (c == '/' || c == '\\') {
          state = UrlParserState::FileHost;
        } else {
          if (base_ && base_->scheme_ == "file") {
            url_.host_ = base_->host_;
            if (!starts_with_windows_drive_letter(std::string_view(input_).substr(pointer_)) &&
                !base_->path_.empty() && is_normalized_windows_drive_letter(base_->path_[0]))
              url_.path_.push_back(base_->path_[0]);
          }
          state = UrlParserState::Path;
          --pointer_;
        }
        break;

      case UrlParserState::FileHost:
        if (c == -1 || c == '/' || c == '\\' || c == '?' || c == '#') {
          --pointer_;
          if (!is_override() && is_windows_drive_letter(buffer)) {
            state = UrlParserState::Path;  // the buffer becomes the first path segment
          } else if (buffer.empty()) {
            url_.host_ = "";
            if (is_override()) return true;
            state = UrlParserState::PathStart;
          } else {
            auto host = parse_host(buffer, true);
            if (!host) return false;
            if (*host == "localhost") host->clear();
            url_.host_ = std::move(*host);
            if (is_override()) return true;
            buffer.clear();
            state = UrlParserState::PathStart;
          }
        } else {
          buffer += static_cast<char>(c);
        }
        break;

      case UrlParserState::PathStart:
        // Special URLs consume one leading slash or backslash here, since their paths are always
        // rooted.
        if (special()) {
          state = UrlParserState::Path;
          if (c != '/' && c != '\\') --pointer_;
        } else if (!is_override() && c == '?') {
          url_.query_ = "";
          state = UrlParserState::Query;
        } else if (!is_override() && c == '#') {
          url_.fragment_ = "";
          state = UrlParserState::Fragment;
        } else if (c != -1) {
          state = UrlParserState::Path;
          if (c != '/') --pointer_;
        } else if (is_override() && !url_.host_) {
          url_.path_.emplace_back();
        }
        break;

      case UrlParserState::Path:
        // In override mode '?' and '#' belong to the path and are encoded instead of ending it.
        if (c == -1 || c == '/' || (special() && c == '\\') || (!is_override() && (c == '?' || c == '#'))) {
          bool slash = c == '/' || (special() && c == '\\');
          // ".." drops the last segment, and at the end of input an empty segment is added:
          // "/a/b/.." gives "/a/" and "/a/.." gives "/".
          if (is_double_dot(buffer)) {
            shorten_path();
            if (!slash) url_.path_.emplace_back();
          } else if (is_single_dot(buffer) && !slash) {
            url_.path_.emplace_back();
          } else if (!is_single_dot(buffer)) {
            // The first segment of a file path written as "C|" is normalised to "C:".
            if (url_.scheme_ == "file" && url_.path_.empty() && is_windows_drive_letter(buffer)) buffer[1] = ':';
            url_.path_.push_back(buffer);
          }
          buffer.clear();
          if (c == '?') {
            url_.query_ = "";
            state = UrlParserState::Query;
          } else if (c == '#') {
            url_.fragment_ = "";
            state = UrlParserState::Fragment;
          }
        } else {
          append_encoded(buffer, static_cast<char>(c), kPath);
        }
        break;

      case UrlParserState::OpaquePath: {
        std::string& path = url_.path_.front();
        if (c == '?' || c == '#') {
          // Spaces that would end up just before the query or fragment are dropped.
          while (!path.empty() && path.back() == ' ') path.pop_back();
          if (c == '?') {
            url_.query_ = "";
            state = UrlParserState::Query;
          } else {
            url_.fragment_ = "";
            state = UrlParserState::Fragment;
          }
        } else if (c != -1) {
          // Only C0 controls, DEL and non-ASCII bytes are escaped in an opaque path; spaces stay.
          append_encoded(path, static_cast<char>(c), kC0);
        }
        break;
      }

      case UrlParserState::Query:
        // The query text is collected raw and encoded in one go at its end; special schemes also
        // escape the apostrophe.
        if ((!is_override() && c == '#') || c == -1) {
          auto& query = *url_.query_;
          for (char b : buffer) append_encoded(query, b, special() ? kSpecialQuery : kQuery);
          buffer.clear();
          if (c == '#') {
            url_.fragment_ = "";
            state = UrlParserState::Fragment;
          }
        } else {
          buffer += static_cast<char>(c);
        }
        break;

      case UrlParserState::Fragment:
        // Each fragment character is encoded as it is read.
        if (c != -1) append_encoded(*url_.fragment_, static_cast<char>(c), kFragment);
        break;

      case UrlParserState::None:
        return false;
    }
    // Stop once a run ended on the end of input (a state may have stepped back).
    if (pointer_ != static_cast<std::size_t>(-1) && pointer_ >= input_.size()) break;
  }
  return true;
}

// ---- serialisation and getters ---------------------------------------------

void Url::serialize() {
  // Rebuilds href_ from the fields; Url::parse calls it once after a successful run.
  href_ = scheme_ + ":";
  if (host_) {
    href_ += "//";
    // Credentials and port are written only when there is a host.
    if (!username_.empty() || !password_.empty()) {
      href_ += username_;
      if (!password_.empty()) href_ += ":" + password_;
      href_ += "@";
    }
    href_ += *host_;
    if (port_) href_ += ":" + std::to_string(*port_);
  } else if (!opaque_path_ && path_.size() > 1 && path_[0].empty()) {
    href_ += "/.";  // keeps "//x" in the path from reading as a host
  }
  href_ += pathname();
  if (query_) href_ += "?" + *query_;
  if (fragment_) href_ += "#" + *fragment_;
}

std::string Url::host() const {
  // Empty when there is no host. The port is appended only when one is stored, and the parser has
  // already dropped default ports.
  if (!host_) return {};
  return port_ ? *host_ + ":" + std::to_string(*port_) : *host_;
}

std::string Url::pathname() const {
  // An opaque path is a single string and is returned as is. A hierarchical path puts "/" before
  // each segment, so an empty list gives "" and one empty segment gives "/".
  if (opaque_path_) return path_.empty() ? std::string() : path_.front();
  std::string out;
  for (const auto& segment : path_) {
    out += '/';
    out += segment;
  }
  return out;
}

// An empty query reads as "", the same as no query, though href_ still shows a bare "?".
std::string Url::search() const { return query_ && !query_->empty() ? "?" + *query_ : std::string(); }
std::string Url::hash() const { return fragment_ && !fragment_->empty() ? "#" + *fragment_ : std::string(); }

std::string Url::origin() const {
  // A blob URL takes the origin of the http or https URL in its path; any other inner URL gives
  // "null".
  if (scheme_ == "blob") {
    auto inner = Url::parse(pathname());
    if (inner && (inner->scheme_ == "http" || inner->scheme_ == "https")) return inner->origin();
    return "null";
  }
  if (scheme_ == "http" || scheme_ == "https" || scheme_ == "ws" || scheme_ == "wss" || scheme_ == "ftp") {
    std::string out = scheme_ + "://" + host_.value_or("");
    if (port_) out += ":" + std::to_string(*port_);
    return out;
  }
  return "null";
}

// Returns nullopt on any failure; a Url is returned only after serialize has filled href_.
std::optional<Url> Url::parse(std::string_view input, const Url* base) {
  Url url;
  if (!UrlParser(input, base, url, UrlParserState::None).run()) return std::nullopt;
  url.serialize();
  return url;
}

std::optional<Url> Url::parse(std::string_view input, std::string_view base) {
  // A base that does not parse fails the whole call.
  auto base_url = parse(base);
  if (!base_url) return std::nullopt;
  return parse(input, &*base_url);
}

// ---- single components -----------------------------------------------------

struct UrlComponentCanon {
  // Runs the parser from the given state with no base, and returns only whether the component was
  // accepted.
  static bool apply(Url& url, std::string_view value, UrlParserState state) {
    return UrlParser(value, nullptr, url, state).run();
  }

  // An empty value means no port and yields "". The scheme is set so that a default port is
  // dropped, so "80" with scheme http leaves port_ unset.
  static std::optional<std::string> port(std::string_view value, std::string_view scheme) {
    if (value.empty()) return std::string();
    Url url;
    url.scheme_ = std::string(scheme);
    if (!apply(url, value, UrlParserState::Port)) return std::nullopt;
    return url.port();
  }

  static std::optional<std::string> pathname(std::string_view value) {
    // A path that does not start with "/" is canonicalised behind a dummy
    // segment, so that a leading "." or ".." stays relative.
    bool leading_slash = !value.empty() && value.front() == '/';
    // Example: "a/./b" is parsed as "/-/a/./b", giving "/-/a/b", and the first two characters are
    // cut, leaving "a/b".
    std::string modified = leading_slash ? std::string(value) : "/-" + std::string(value);
    Url url;  // no scheme: backslashes stay as they are
    if (!apply(url, modified, UrlParserState::PathStart)) return std::nullopt;
    std::string result = url.pathname();
    if (!leading_slash) result.erase(0, 2);
    return result;
  }

  static std::optional<std::string> opaque_pathname(std::string_view value) {
    Url url;
    url.opaque_path_ = true;
    url.path_.assign(1, std::string());
    if (!apply(url, value, UrlParserState::OpaquePath)) return std::nullopt;
    return url.pathname();
  }

  static std::string search(std::string_view value, bool special) {
    Url url;
    // Only whether the scheme is special matters here, since it picks the encode set. "a b'" gives
    // "a%20b%27" when special and "a%20b'" otherwise. '#' is encoded too, because the override
    // keeps it in the query.
    url.scheme_ = special ? "http" : "";
    url.query_ = "";
    apply(url, value, UrlParserState::Query);
    return *url.query_;
  }

  static std::string hash(std::string_view value) {
    Url url;
    url.fragment_ = "";
    // Example: "a b" gives "a%20b".
    apply(url, value, UrlParserState::Fragment);
    return *url.fragment_;
  }
};

namespace url_component {

std::optional<std::string> protocol(std::string_view value) {
  // The value is parsed as a scheme in front of a dummy authority, so "HTTPS" gives "https" and a
  // value starting with a digit fails.
  auto url = Url::parse(std::string(value) + "://dummy.test");
  if (!url) return std::nullopt;
  return url->scheme();
}

// Credentials are encoded with the userinfo set, so "a@b" becomes "a%40b".
std::string username(std::string_view value) { return encode(value, kUserinfo); }
std::string password(std::string_view value) { return encode(value, kUserinfo); }

std::optional<std::string> hostname(std::string_view value, bool special) {
  // An empty value is accepted as an empty host, while a value that becomes empty only after
  // cleaning fails.
  if (value.empty()) return std::string();
  // The host ends where the parser would end it; the rest is ignored.
  for (std::size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    // Example: "example.com/path" keeps "example.com".
    if (c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
      value = value.substr(0, i);
      break;
    }
  }
  std::string cleaned;
  for (char c : value)
    if (c != '\t' && c != '\n' && c != '\r') cleaned += c;
  if (cleaned.empty()) return std::nullopt;
  return parse_host(cleaned, special);
}

std::optional<std::string> ipv6_hostname(std::string_view value) {
  std::string out;
  for (char c : value) {
    // Only the characters are checked, and letters are lowercased; "[::ABC]" becomes "[::abc]"
    // without its structure being parsed.
    if (!is_hex(c) && c != '[' && c != ']' && c != ':') return std::nullopt;
    out += to_lower(c);
  }
  return out;
}

std::optional<std::string> port(std::string_view value, std::string_view scheme) {
  return UrlComponentCanon::port(value, scheme);
}
std::optional<std::string> pathname(std::string_view value) { return UrlComponentCanon::pathname(value); }
std::optional<std::string> opaque_pathname(std::string_view value) {
  return UrlComponentCanon::opaque_pathname(value);
}
std::string search(std::string_view value, bool special) { return UrlComponentCanon::search(value, special); }
std::string hash(std::string_view value) { return UrlComponentCanon::hash(value); }

}  // namespace url_component
}  // namespace orvel
