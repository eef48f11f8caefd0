/*
 * Compiles a URL pattern into eight per-component matchers and tests URLs against them. A
 * constructor string is first split into an Init by ConstructorStringParser. process_init then
 * fills gaps from a base URL and joins relative pathnames, absent components become "*", and build
 * compiles each component with its own canonicalising encoder and part options. To match, a URL is
 * split either by split_canonical_http (plain canonical http(s)) or by the full Url parser, and
 * every component matcher must accept its value. The compiled matchers sit in a shared const
 * object, so copies of a UrlPattern share them.
 */
#include "acl/url_pattern.hpp"

#include <array>

#include "acl/url_pattern_parts.hpp"
#include "common/url.hpp"

namespace orvel::acl {

using urlpattern::ComponentMatcher;
using urlpattern::Encoder;
using urlpattern::PartOptions;
using urlpattern::Token;
using urlpattern::TokenType;

// One matcher per component, in the same order as Init, Components and the arrays built by
// components_of. build fills it once, and matching only reads it through const references.
struct UrlPattern::Compiled {
  ComponentMatcher protocol, username, password, hostname, port, pathname, search, hash;
};

namespace {

// ---- component canonicalisation ---------------------------------------------

std::optional<std::string> canonical_protocol(std::string_view value) {
  // An empty protocol is returned as an empty string without going through
  // url_component::protocol.
  if (value.empty()) return std::string();
  return url_component::protocol(value);
}

// Hosts follow the domain rules unless a non-special protocol is known.
std::optional<std::string> canonical_hostname(std::string_view value, std::string_view protocol = {}) {
  // Domain rules apply when the protocol is empty or special: with "http" (or no protocol) the
  // flag is true, and with a scheme such as "foo" it is false.
  return url_component::hostname(value, protocol.empty() || Url::is_special_scheme(protocol));
}

std::optional<std::string> canonical_port(std::string_view value, std::string_view protocol = {}) {
  return url_component::port(value, protocol);
}

std::optional<std::string> canonical_pathname(std::string_view value, std::string_view protocol) {
  // An empty or special protocol gets hierarchical path canonicalisation. Any other scheme gets
  // the opaque form.
  if (protocol.empty() || Url::is_special_scheme(protocol)) return url_component::pathname(value);
  return url_component::opaque_pathname(value);
}

// Fixed text in a protocol pattern is canonicalised the same way as an input protocol.
// compute_protocol_matches_special_scheme uses this too.
Encoder canonical_protocol_encoder() { return [](std::string_view v) { return canonical_protocol(v); }; }

// ---- the constructor string --------------------------------------------------

// Splits "https://user@host:port/path?query#hash" (each piece a pattern) into
// its components, as the URL Pattern standard's constructor-string parser does.
class ConstructorStringParser {
 public:
  explicit ConstructorStringParser(std::string_view input) : input_(input) {}

  Expected<UrlPattern::Init> run();

 private:
  // The states follow component order. Authority is a transient state entered after "//" (or after
  // a special scheme's ":"); it looks ahead and rewinds into Username or Hostname. Done stores the
  // last component.
  enum class State { Init, Protocol, Authority, Username, Password, Hostname, Port, Pathname, Search, Hash, Done };

  // Indexes past the end yield the last token, which is always the End token that tokenize
  // appends. This keeps look-aheads such as token_index_ + 2 in range.
  const Token& safe_token(std::size_t index) const {
    return index < tokens_.size() ? tokens_[index] : tokens_.back();
  }
  bool is_non_special_pattern_char(std::size_t index, char value) const {
    const Token& token = safe_token(index);
    if (token.value.size() != 1 || token.value[0] != value) return false;
    return token.type == TokenType::Char || token.type == TokenType::EscapedChar ||
           token.type == TokenType::InvalidChar;
  }
  // A "?" starts the search when it is a literal character, or when it is a modifier token with
  // nothing to modify: either at the very start or after a token other than a name, regexp, "}" or
  // "*". In "/:id?", the "?" follows a Name, so it stays an optional modifier and is not a search
  // prefix.
  bool is_search_prefix() const {
    if (is_non_special_pattern_char(token_index_, '?')) return true;
    if (tokens_[token_index_].value != "?") return false;
    if (token_index_ == 0) return true;
    TokenType previous = safe_token(token_index_ - 1).type;
    return !(previous == TokenType::Name || previous == TokenType::Regexp || previous == TokenType::Close ||
             previous == TokenType::Asterisk);
  }
  // Token index fields are byte offsets into input_. The text runs from the first token of the
  // current component up to, but excluding, the current token.
  std::string component_string() const {
    std::size_t start = safe_token(component_start_).index;
    std::size_t end = tokens_[token_index_].index;
    return std::string(input_.substr(start, end - start));
  }
  // Setting the increment to 0 keeps the loop's final step from moving past component_start_. The
  // same tokens are then scanned again in the new state.
  void rewind() {
    token_index_ = component_start_;
    token_increment_ = 0;
  }
  void rewind_and_set(State state) {
    rewind();
    state_ = state;
  }
  // Maps a component state to its Init field. The base_url return is only reached for Init,
  // Authority and Done, and change_state never writes through those.
  std::optional<std::string>& slot(State state) {
    switch (state) {
      case State::Protocol: return result_.protocol;
      case State::Username: return result_.username;
      case State::Password: return result_.password;
      case State::Hostname: return result_.hostname;
      case State::Port: return result_.port;
      case State::Pathname: return result_.pathname;
      case State::Search: return result_.search;
      case State::Hash: return result_.hash;
      default: break;
    }
    return result_.base_url;  // never used for the other states
  }
  void change_state(State next, std::size_t skip);
  Expected<void> compute_protocol_matches_special_scheme();

  std::string_view input_;
  std::vector<Token> tokens_;
  UrlPattern::Init result_;
  // token_increment_ is reset to 1 at the top of each loop pass. rewind and change_state zero it
  // so that they alone decide the next position.
  std::size_t component_start_ = 0, token_index_ = 0, token_increment_ = 1;
  // group_depth_ counts open "{" so that delimiters inside groups do not split components.
  // ipv6_bracket_depth_ keeps a ":" inside "[...]" from starting a port.
  int group_depth_ = 0, ipv6_bracket_depth_ = 0;
  bool protocol_matches_special_scheme_ = false;
  State state_ = State::Init;
};

void ConstructorStringParser::change_state(State next, std::size_t skip) {
  auto in = [](State s, std::initializer_list<State> set) {
    for (State x : set)
      if (s == x) return true;
    return false;
  };
  // Leaving a component state stores the text scanned since component_start_ into that component's
  // slot. Init, Authority and Done own no text.
  if (!in(state_, {State::Init, State::Authority, State::Done})) slot(state_) = component_string();
  if (state_ != State::Init && next != State::Done) {
    // Components skipped over between two given ones are empty, not wildcards.
    if (in(state_, {State::Protocol, State::Authority, State::Username, State::Password}) &&
        in(next, {State::Port, State::Pathname, State::Search, State::Hash}) && !result_.hostname)
      result_.hostname = "";
    if (in(state_, {State::Protocol, State::Authority, State::Username, State::Password, State::Hostname, State::Port}) &&
        in(next, {State::Search, State::Hash}) && !result_.pathname)
      result_.pathname = protocol_matches_special_scheme_ ? "/" : "";
    if (in(state_, {State::Protocol, State::Authority, State::Username, State::Password, State::Hostname, State::Port,
                    State::Pathname}) &&
        next == State::Hash && !result_.search)
      result_.search = "";
  }
  state_ = next;
  // skip consumes the delimiter tokens: 1 for ":", "@", "?" or "#", 3 for "://", and 0 for "/", so
  // the slash stays part of the pathname.
  token_index_ += skip;
  component_start_ = token_index_;
  token_increment_ = 0;
}

Expected<void> ConstructorStringParser::compute_protocol_matches_special_scheme() {
  // The protocol text is compiled as a pattern, so "http{s}?" matches both "http" and "https". The
  // flag becomes true if the matcher accepts any of the six special schemes.
  auto protocol = ComponentMatcher::compile(component_string(), {}, canonical_protocol_encoder());
  if (!protocol) return Error{protocol.error()};
  protocol_matches_special_scheme_ = false;
  for (std::string_view scheme : {"ftp", "file", "http", "https", "ws", "wss"})
    protocol_matches_special_scheme_ = protocol_matches_special_scheme_ || protocol->matches(scheme);
  return {};
}

Expected<UrlPattern::Init> ConstructorStringParser::run() {
  // Non-strict tokenizing turns stray characters into InvalidChar tokens instead of failing. The
  // strict check happens later, when each component is compiled.
  auto tokens = urlpattern::tokenize(input_, false);
  if (!tokens) return Error{tokens.error()};
  tokens_ = std::move(*tokens);
  while (token_index_ < tokens_.size()) {
    token_increment_ = 1;
    const Token& token = tokens_[token_index_];
    if (token.type == TokenType::End) {
      // Reaching End while still in Init means no top-level ":" was seen, so there is no protocol.
      if (state_ == State::Init) {
        // No protocol: the whole string is a pathname, search or hash.
        rewind();
        if (is_non_special_pattern_char(token_index_, '#')) change_state(State::Hash, 1);
        else if (is_search_prefix()) change_state(State::Search, 1);
        else change_state(State::Pathname, 0);
        // change_state left the increment at 0. The scan therefore resumes in the chosen state,
        // meets End again and stores that component through change_state(Done).
        token_index_ += token_increment_;
        continue;
      }
      // An authority with no "@" and no delimiter before the end is all hostname. The parser
      // rewinds and scans it again as Hostname.
      if (state_ == State::Authority) {
        rewind_and_set(State::Hostname);
        token_index_ += token_increment_;
        continue;
      }
      change_state(State::Done, 0);
      break;
    }
    // While group_depth_ is above 0, every token other than "}" is skipped. Delimiters inside
    // "{...}" therefore stay in the current component.
    if (token.type == TokenType::Open) {
      ++group_depth_;
      token_index_ += token_increment_;
      continue;
    }
    if (group_depth_ > 0) {
      if (token.type == TokenType::Close) {
        --group_depth_;
      } else {
        token_index_ += token_increment_;
        continue;
      }
    }
    const bool pathname_start = is_non_special_pattern_char(token_index_, '/');
    const bool hash_prefix = is_non_special_pattern_char(token_index_, '#');
    const bool at_sign = is_non_special_pattern_char(token_index_, '@');
    const bool colon = is_non_special_pattern_char(token_index_, ':');
    switch (state_) {
      case State::Init:
        // The first top-level ":" shows that the text so far is a protocol. Rewinding scans it
        // again in Protocol state, which stores it when it meets the same ":".
        if (colon) rewind_and_set(State::Protocol);
        break;
      case State::Protocol:
        if (colon) {
          if (auto computed = compute_protocol_matches_special_scheme(); !computed) return Error{computed.error()};
          State next = State::Pathname;
          std::size_t skip = 1;
          // "://" leads to Authority and skips the colon and both slashes. A special scheme
          // without slashes, such as "https:host", also leads to Authority but skips only the
          // colon. Any other scheme goes straight to an opaque pathname.
          if (is_non_special_pattern_char(token_index_ + 1, '/') && is_non_special_pattern_char(token_index_ + 2, '/')) {
            next = State::Authority;
            skip = 3;
          } else if (protocol_matches_special_scheme_) {
            next = State::Authority;
          }
          change_state(next, skip);
        }
        break;
      case State::Authority:
        // Authority only looks ahead. An "@" means credentials come first, so it rewinds into
        // Username. A path, search or hash delimiter seen before any "@" means there are none, so
        // it rewinds into Hostname.
        if (at_sign) rewind_and_set(State::Username);
        else if (pathname_start || is_search_prefix() || hash_prefix) rewind_and_set(State::Hostname);
        break;
      case State::Username:
        if (colon) change_state(State::Password, 1);
        else if (at_sign) change_state(State::Hostname, 1);
        break;
      case State::Password:
        if (at_sign) change_state(State::Hostname, 1);
        break;
      case State::Hostname:
        // The brackets balance the depth, so in "[::1]:8080" only the colon after "]" starts the
        // port.
        if (is_non_special_pattern_char(token_index_, '[')) ++ipv6_bracket_depth_;
        else if (is_non_special_pattern_char(token_index_, ']')) --ipv6_bracket_depth_;
        else if (colon && ipv6_bracket_depth_ == 0) change_state(State::Port, 1);
        else if (pathname_start) change_state(State::Pathname, 0);
        else if (is_search_prefix()) change_state(State::Search, 1);
        else if (hash_prefix) change_state(State::Hash, 1);
        break;
      case State::Port:
        if (pathname_start) change_state(State::Pathname, 0);
        else if (is_search_prefix()) change_state(State::Search, 1);
        else if (hash_prefix) change_state(State::Hash, 1);
        break;
      case State::Pathname:
        if (is_search_prefix()) change_state(State::Search, 1);
        else if (hash_prefix) change_state(State::Hash, 1);
        break;
      case State::Search:
        if (hash_prefix) change_state(State::Hash, 1);
        break;
      case State::Hash:
      case State::Done:
        break;
    }
    token_index_ += token_increment_;
  }
  // A host without a port means the default port, not any port.
  if (result_.hostname && !result_.port) result_.port = "";
  return result_;
}

// ---- URLPatternInit processing ------------------------------------------------

enum class InitType { Pattern, Url };

// For patterns, "\/" and "{/" also count as absolute, since they begin with an escaped or grouped
// slash. For URL inputs only a leading "/" counts.
bool is_absolute_pathname(std::string_view input, InitType type) {
  if (input.empty()) return false;
  if (input[0] == '/') return true;
  if (type == InitType::Url || input.size() < 2) return false;
  return (input[0] == '\\' || input[0] == '{') && input[1] == '/';
}

// Fills a pattern (or a match input) from its init: components inherited
// from the base URL, a relative pathname joined to the base's directory, and
// for inputs, every component canonicalised.
Expected<UrlPattern::Init> process_init(const UrlPattern::Init& init, InitType type, UrlPattern::Init result) {
  const bool pattern = type == InitType::Pattern;
  // Base URL values placed into a pattern are escaped, so characters such as "*" or ":" in the
  // base URL stay literal.
  auto base_string = [&](std::string value) { return pattern ? urlpattern::escape_pattern_string(value) : value; };
  std::optional<Url> base;
  if (init.base_url) {
    base = Url::parse(*init.base_url);
    if (!base) return fail("invalid base URL `" + *init.base_url + "`");
    // One flag per component that init gives explicitly.
    const bool p = init.protocol.has_value(), h = init.hostname.has_value(), o = init.port.has_value(),
               u = init.username.has_value(), w = init.password.has_value(), a = init.pathname.has_value(),
               s = init.search.has_value(), x = init.hash.has_value();
    // Each given component stops inheritance of every later component. For example, giving only a
    // pathname inherits protocol, hostname and port from the base URL, but not search or hash.
    // Username and password are inherited only for match inputs.
    if (!p) result.protocol = base_string(base->scheme());
    if (!pattern && !p && !h && !o && !u) result.username = base_string(base->username());
    if (!pattern && !p && !h && !o && !u && !w) result.password = base_string(base->password());
    if (!p && !h) result.hostname = base_string(base->hostname());
    if (!p && !h && !o) result.port = base->port();
    if (!p && !h && !o && !a) result.pathname = base_string(base->pathname());
    // The base URL's search and hash carry their leading "?" or "#", which is dropped here.
    if (!p && !h && !o && !a && !s) result.search = base_string(base->search().empty() ? "" : base->search().substr(1));
    if (!p && !h && !o && !a && !s && !x) result.hash = base_string(base->hash().empty() ? "" : base->hash().substr(1));
  }
  // Turns a failed canonicalisation (nullopt) into an error that names the component.
  auto canonical = [&](std::optional<std::string> value, const char* what) -> Expected<std::string> {
    if (!value) return fail(std::string("invalid ") + what + " in URL");
    return std::move(*value);
  };
  if (init.protocol) {
    std::string value = *init.protocol;
    // A trailing ":" is dropped, so "https:" and "https" mean the same.
    if (!value.empty() && value.back() == ':') value.pop_back();
    if (pattern) result.protocol = value;
    else if (auto c = canonical(canonical_protocol(value), "protocol"); c) result.protocol = *c;
    else return Error{c.error()};
  }
  if (init.username) result.username = pattern ? *init.username : url_component::username(*init.username);
  if (init.password) result.password = pattern ? *init.password : url_component::password(*init.password);
  if (init.hostname) {
    if (pattern) result.hostname = *init.hostname;
    else if (auto c = canonical(canonical_hostname(*init.hostname, result.protocol.value_or("")), "hostname"); c)
      result.hostname = *c;
    else return Error{c.error()};
  }
  if (init.port) {
    if (pattern) result.port = *init.port;
    else if (auto c = canonical(canonical_port(*init.port, result.protocol.value_or("")), "port"); c) result.port = *c;
    else return Error{c.error()};
  }
  if (init.pathname) {
    std::string pathname = *init.pathname;
    // A relative pathname is joined to the base path's directory. For example, base "/a/b" with
    // "c" gives "/a/c". A base path with no "/" leaves the pathname unchanged.
    if (base && !base->has_opaque_path() && !is_absolute_pathname(pathname, type)) {
      std::string base_path = base_string(base->pathname());
      auto slash = base_path.rfind('/');
      if (slash != std::string::npos) pathname = base_path.substr(0, slash + 1) + pathname;
    }
    if (pattern) result.pathname = pathname;
    else if (auto c = canonical(canonical_pathname(pathname, result.protocol.value_or("")), "pathname"); c)
      result.pathname = *c;
    else return Error{c.error()};
  }
  if (init.search) {
    std::string value = *init.search;
    // A leading "?" (and "#" for the hash below) is dropped, so "?q" and "q" give the same value.
    if (!value.empty() && value[0] == '?') value.erase(0, 1);
    result.search = pattern ? value : url_component::search(value, false);
  }
  if (init.hash) {
    std::string value = *init.hash;
    if (!value.empty() && value[0] == '#') value.erase(0, 1);
    result.hash = pattern ? value : url_component::hash(value);
  }
  return result;
}

// An IPv6 host pattern starts with "[", or with an escaped or grouped "[" as in "\[" or "{[". Such
// a host gets the IPv6 encoder instead of domain rules.
bool is_ipv6_pattern(std::string_view hostname) {
  if (hostname.size() < 2) return false;
  return hostname[0] == '[' || ((hostname[0] == '{' || hostname[0] == '\\') && hostname[1] == '[');
}

// ---- fast URL split -----------------------------------------------------------

struct UrlParts {
  std::string_view protocol, username, password, hostname, port, pathname, search, hash;
};

// Splits a plain http(s) URL that is already in canonical form (lower-case
// scheme and domain, no credentials, no default or zero-padded port, no dot
// segments, nothing to escape). Anything else returns false and takes the
// full parser; the result is then identical.
bool split_canonical_http(std::string_view s, UrlParts& out) {
  std::size_t i;
  // protocol is a view of "https" or "http" inside s. i is set to the first byte after "//".
  if (s.starts_with("https://")) {
    out.protocol = s.substr(0, 5);
    i = 8;
  } else if (s.starts_with("http://")) {
    out.protocol = s.substr(0, 4);
    i = 7;
  } else {
    return false;
  }
  const std::size_t host_start = i;
  // Only lower-case letters, digits, "-" and "." are taken. Any other byte ends the host, and
  // unless it is ":", "/", "?", "#" or the end of the input, the check further on rejects the URL.
  while (i < s.size() && ((s[i] >= 'a' && s[i] <= 'z') || (s[i] >= '0' && s[i] <= '9') || s[i] == '-' || s[i] == '.'))
    ++i;
  out.hostname = s.substr(host_start, i - host_start);
  // A last label that is empty or starts with a digit may make the host an
  // IPv4 address (or an invalid one): the full parser decides.
  std::string_view last = out.hostname;
  if (!last.empty() && last.back() == '.') last.remove_suffix(1);
  last = last.substr(last.rfind('.') == std::string_view::npos ? 0 : last.rfind('.') + 1);
  if (last.empty() || (last[0] >= '0' && last[0] <= '9')) return false;
  out.port = {};
  if (i < s.size() && s[i] == ':') {
    const std::size_t port_start = ++i;
    unsigned value = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - port_start < 5) value = value * 10 + (s[i++] - '0');
    const std::size_t length = i - port_start;
    if (length > 1 && s[port_start] == '0') return false;
    if (length > 0) {
      if (value > 65535) return false;
      if (value != (out.protocol.size() == 5 ? 443u : 80u)) out.port = s.substr(port_start, length);
    }
  }
  // Anything else after the host or port, such as "@" or an upper-case letter, means the URL is
  // not in canonical form.
  if (i < s.size() && s[i] != '/' && s[i] != '?' && s[i] != '#') return false;
  out.username = out.password = {};

  // The view must outlive this call, so it points at static storage rather than at a temporary.
  static constexpr std::string_view kRoot = "/";
  const std::size_t path_start = i;
  std::size_t segment_start = i + 1;
  for (; i < s.size() && s[i] != '?' && s[i] != '#'; ++i) {
    const char c = s[i];
    // Control characters, space, non-ASCII bytes and the listed characters would be changed by
    // path canonicalisation, so their presence falls back to the full parser.
    if (c <= ' ' || c > '~' || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' || c == '{' ||
        c == '}')
      return false;
    if (c == '/') segment_start = i + 1;
    else if ((c == '.' || c == '%') && i == segment_start) return false;  // maybe a dot segment
  }
  // An empty path becomes "/", as it would for a special scheme.
  out.pathname = i == path_start ? kRoot : s.substr(path_start, i - path_start);

  out.search = out.hash = {};
  if (i < s.size() && s[i] == '?') {
    const std::size_t start = ++i;
    for (; i < s.size() && s[i] != '#'; ++i) {
      const char c = s[i];
      // Search and hash refuse control characters, space, non-ASCII bytes and their own listed
      // characters. Each one makes the URL take the full parser.
      if (c <= ' ' || c > '~' || c == '"' || c == '<' || c == '>' || c == '\'') return false;
    }
    out.search = s.substr(start, i - start);
  }
  if (i < s.size() && s[i] == '#') {
    const std::size_t start = ++i;
    for (; i < s.size(); ++i) {
      const char c = s[i];
      if (c <= ' ' || c > '~' || c == '"' || c == '<' || c == '>' || c == '`') return false;
    }
    out.hash = s.substr(start);
  }
  return true;
}

// Search and hash lose their leading "?" or "#", so they compare with patterns given without them.
// The array order matches the matcher order in Compiled.
std::array<std::string, 8> components_of(const Url& url) {
  std::string search = url.search(), hash = url.hash();
  if (!search.empty()) search.erase(0, 1);
  if (!hash.empty()) hash.erase(0, 1);
  return {url.scheme(), url.username(), url.password(), url.hostname(), url.port(), url.pathname(), search, hash};
}

}  // namespace

// ---- compilation ----------------------------------------------------------------

Expected<UrlPattern> UrlPattern::compile(std::string_view pattern, std::optional<std::string_view> base_url,
                                         Options options) {
  auto init = ConstructorStringParser(pattern).run();
  if (!init) return Error{init.error()};
  if (!base_url && !init->protocol) return fail("URL pattern `" + std::string(pattern) + "` needs a base URL");
  if (base_url) init->base_url = std::string(*base_url);
  auto compiled = compile(*init, options);
  // source_ keeps the caller's text, and it is set only on success.
  if (compiled) compiled->source_ = std::string(pattern);
  return compiled;
}

Expected<UrlPattern> UrlPattern::compile(const Init& init, Options options) {
  auto processed = process_init(init, InitType::Pattern, {});
  if (!processed) return Error{processed.error()};
  Init& p = *processed;
  for (auto* component : {&p.protocol, &p.username, &p.password, &p.hostname, &p.port, &p.pathname, &p.search, &p.hash})
    if (!*component) *component = "*";
  if (Url::is_special_scheme(*p.protocol) && Url::default_port(*p.protocol) &&
      *p.port == std::to_string(*Url::default_port(*p.protocol)))
    p.port = "";
  return build(p, options);
}

Expected<UrlPattern> UrlPattern::build(const Init& p, Options options) {
  auto compiled = std::make_shared<Compiled>();
  const PartOptions plain{};
  // The hostname splits segments at "." with no prefix character and is always case-sensitive.
  // ignore_case reaches only pathname, search and hash.
  const PartOptions hostname_options{'.', 0, false};
  const PartOptions with_case{0, 0, options.ignore_case};
  const PartOptions pathname_options{'/', '/', options.ignore_case};

  // Compiles one component into its slot. On failure it returns an error that names the component
  // and its pattern.
  auto one = [](ComponentMatcher& into, const std::string& pattern, const PartOptions& part_options,
                Encoder encode, const char* what) -> Expected<void> {
    auto matcher = ComponentMatcher::compile(pattern, part_options, encode);
    if (!matcher) return fail(std::string("invalid ") + what + " pattern `" + pattern + "`: " + matcher.error());
    into = std::move(*matcher);
    return {};
  };
  // Each step runs only if the previous one succeeded. The first failure skips all later compiles
  // and is returned below.
  Expected<void> step = one(compiled->protocol, *p.protocol, plain, canonical_protocol_encoder(), "protocol");
  if (step) step = one(compiled->username, *p.username, plain, [](std::string_view v) -> std::optional<std::string> {
    return url_component::username(v);
  }, "username");
  if (step) step = one(compiled->password, *p.password, plain, [](std::string_view v) -> std::optional<std::string> {
    return url_component::password(v);
  }, "password");
  if (step) {
    if (is_ipv6_pattern(*p.hostname))
      step = one(compiled->hostname, *p.hostname, hostname_options,
                 [](std::string_view v) { return url_component::ipv6_hostname(v); }, "hostname");
    else
      step = one(compiled->hostname, *p.hostname, hostname_options,
                 [](std::string_view v) { return canonical_hostname(v); }, "hostname");
  }
  if (step) step = one(compiled->port, *p.port, plain, [](std::string_view v) { return canonical_port(v); }, "port");
  if (step) {
    bool special = false;
    // Path rules are chosen by what the compiled protocol matcher accepts. "*" accepts all six
    // special schemes, so it gets hierarchical path rules.
    for (std::string_view scheme : {"ftp", "file", "http", "https", "ws", "wss"})
      special = special || compiled->protocol.matches(scheme);
    if (special)
      step = one(compiled->pathname, *p.pathname, pathname_options,
                 [](std::string_view v) { return url_component::pathname(v); }, "pathname");
    else
      step = one(compiled->pathname, *p.pathname, with_case,
                 [](std::string_view v) { return url_component::opaque_pathname(v); }, "pathname");
  }
  if (step) step = one(compiled->search, *p.search, with_case, [](std::string_view v) -> std::optional<std::string> {
    return url_component::search(v, false);
  }, "search");
  if (step) step = one(compiled->hash, *p.hash, with_case, [](std::string_view v) -> std::optional<std::string> {
    return url_component::hash(v);
  }, "hash");
  if (!step) return Error{step.error()};

  UrlPattern pattern;
  // components_ holds the pattern strings regenerated from parsed parts, not the caller's text, so
  // equivalent patterns give the same strings.
  pattern.components_ = {compiled->protocol.pattern(), compiled->username.pattern(), compiled->password.pattern(),
                         compiled->hostname.pattern(), compiled->port.pattern(),     compiled->pathname.pattern(),
                         compiled->search.pattern(),   compiled->hash.pattern()};
  pattern.compiled_ = std::move(compiled);
  return pattern;
}

Expected<UrlPattern> UrlPattern::compile_capability(std::string_view pattern) {
  auto compiled = compile(pattern);
  if (!compiled) return compiled;
  // A capability URL names an origin (maybe with a path); what it leaves out
  // is allowed, so "http://localhost:3000" covers every page of that origin.
  Components c = compiled->components_;
  if (c.pathname.empty() || c.pathname == "/") c.pathname = "*";
  if (c.search.empty()) c.search = "*";
  if (c.hash.empty()) c.hash = "*";
  // base_url is left out and build is called directly: these strings are already canonical pattern
  // strings, so process_init and the "*" filling are not repeated.
  Init widened{c.protocol, c.username, c.password, c.hostname, c.port, c.pathname, c.search, c.hash, std::nullopt};
  auto rebuilt = build(widened, {});
  if (rebuilt) rebuilt->source_ = std::string(pattern);
  return rebuilt;
}

// True if any component contains a custom regexp group, meaning that component matches through
// std::regex.
bool UrlPattern::has_regexp_groups() const {
  const Compiled& c = *compiled_;
  for (const auto* m : {&c.protocol, &c.username, &c.password, &c.hostname, &c.port, &c.pathname, &c.search, &c.hash})
    if (m->has_regexp_groups()) return true;
  return false;
}

// ---- matching -------------------------------------------------------------------

bool UrlPattern::matches(std::string_view url) const {
  const Compiled& c = *compiled_;
  UrlParts parts;
  // The fast path skips full URL parsing. It accepts only URLs whose split parts are already the
  // values the full parser would produce.
  if (split_canonical_http(url, parts)) {
    return c.protocol.matches(parts.protocol) && c.username.matches(parts.username) &&
           c.password.matches(parts.password) && c.hostname.matches(parts.hostname) && c.port.matches(parts.port) &&
           c.pathname.matches(parts.pathname) && c.search.matches(parts.search) && c.hash.matches(parts.hash);
  }
  auto parsed = Url::parse(url);
  // A URL that fails to parse matches nothing.
  if (!parsed) return false;
  auto v = components_of(*parsed);
  return c.protocol.matches(v[0]) && c.username.matches(v[1]) && c.password.matches(v[2]) &&
         c.hostname.matches(v[3]) && c.port.matches(v[4]) && c.pathname.matches(v[5]) && c.search.matches(v[6]) &&
         c.hash.matches(v[7]);
}

// Executes every component in order. The first failure returns nullopt. Each component's input and
// named groups are copied into the result.
std::optional<UrlPattern::MatchResult> UrlPattern::match_components(const std::array<std::string, 8>& values) const {
  const Compiled& c = *compiled_;
  const ComponentMatcher* matchers[] = {&c.protocol, &c.username, &c.password, &c.hostname,
                                        &c.port,     &c.pathname, &c.search,   &c.hash};
  MatchResult result;
  ComponentResult* slots[] = {&result.protocol, &result.username, &result.password, &result.hostname,
                              &result.port,     &result.pathname, &result.search,   &result.hash};
  for (int i = 0; i < 8; ++i) {
    auto groups = matchers[i]->exec(values[i]);
    if (!groups) return std::nullopt;
    slots[i]->input = values[i];
    for (auto& [name, value] : *groups) slots[i]->groups[name] = std::move(value);
  }
  return result;
}

Expected<std::optional<UrlPattern::MatchResult>> UrlPattern::exec(std::string_view url,
                                                                  std::optional<std::string_view> base_url) const {
  std::optional<Url> base;
  if (base_url) {
    base = Url::parse(*base_url);
    // An unparsable base URL gives "no match", not an error.
    if (!base) return std::optional<MatchResult>();
  }
  auto parsed = Url::parse(url, base ? &*base : nullptr);
  if (!parsed) return std::optional<MatchResult>();
  return match_components(components_of(*parsed));
}

Expected<std::optional<UrlPattern::MatchResult>> UrlPattern::exec(const Init& input,
                                                                  std::optional<std::string_view> base_url) const {
  if (base_url) return fail("a base URL cannot be given with separate URL components");
  // The result is seeded with empty strings, so components the input leaves out are empty rather
  // than wildcards. All eight values are set, which the dereferences below rely on.
  auto processed = process_init(input, InitType::Url, Init{"", "", "", "", "", "", "", "", std::nullopt});
  // An input that cannot be canonicalised matches nothing.
  if (!processed) return std::optional<MatchResult>();
  const Init& p = *processed;
  return match_components({*p.protocol, *p.username, *p.password, *p.hostname, *p.port, *p.pathname, *p.search, *p.hash});
}

}  // namespace orvel::acl
