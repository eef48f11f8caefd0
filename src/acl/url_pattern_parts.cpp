/*
 * Turns one component's pattern string into a matcher. The tokenizer splits the text into tokens,
 * and PatternParser groups them into parts: fixed text, named or numbered wildcards and custom
 * regexps, each with a prefix, suffix and modifier. ComponentMatcher then picks how to match: an
 * exact literal, anything, a backtracking walk over the parts, or a single std::regex when a
 * custom regexp is present. Fixed text passes through the component's encoder during parsing, so
 * it compares against canonical values. generate_pattern_string rebuilds a normalised pattern
 * string from the parts.
 */
#include "acl/url_pattern_parts.hpp"

#include <regex>

namespace orvel::acl::urlpattern {
namespace {

// One code point of UTF-8 text at `i`: its value and byte length. Malformed
// bytes are taken one at a time.
std::pair<std::uint32_t, std::size_t> code_point_at(std::string_view s, std::size_t i) {
  auto b = static_cast<unsigned char>(s[i]);
  // Lead bytes 110xxxxx, 1110xxxx and 11110xxx announce 2, 3 and 4 bytes. Any other byte,
  // including a stray continuation byte, counts as a single byte.
  std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
  // A sequence cut off by the end of the string yields its lead byte alone.
  if (i + len > s.size()) return {b, 1};
  if (len == 1) return {b, 1};
  // The mask keeps the lead byte's payload bits. For "é" (C3 A9): 0xC3 & 0x1F = 3, then (3 << 6) |
  // 0x29 = 0xE9.
  std::uint32_t cp = b & (0x3F >> (len - 1));
  for (std::size_t k = 1; k < len; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    // Every following byte must be 10xxxxxx. Otherwise only the lead byte is taken.
    if ((c >> 6) != 2) return {b, 1};
    cp = (cp << 6) | (c & 0x3F);
  }
  return {cp, len};
}

bool is_ascii_digit(std::uint32_t c) { return c >= '0' && c <= '9'; }

// Identifier characters as in JavaScript names. Outside ASCII, letter-like
// code points are accepted without the full Unicode ID_Start/ID_Continue
// tables: punctuation, symbols, emoji and specials are refused.
bool is_valid_name_code_point(std::uint32_t c, bool first) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '$' || c == '_') return true;
  // In ASCII, letters, "$" and "_" may appear anywhere. Digits may appear only after the first
  // character.
  if (c < 0x80) return !first && is_ascii_digit(c);
  if (c == 0x200C || c == 0x200D) return !first;                     // joiners
  if (c >= 0xE0100 && c <= 0xE01EF) return !first;                   // variation selectors
  if (c >= 0x2100 && c <= 0x214F) return c != 0x2100 && c != 0x2101;  // letterlike symbols
  if (c >= 0x2000 && c <= 0x2BFF) return false;                       // punctuation, arrows, maths, dingbats
  if (c >= 0x3000 && c <= 0x303F) return false;                       // CJK punctuation
  if (c >= 0xFFF0 && c <= 0xFFFF) return false;                       // specials
  if (c >= 0x1F000 && c <= 0x1FAFF) return false;                     // emoji and pictographs
  if (c == 0xA0 || c == 0xFEFF || (c >= 0xD800 && c <= 0xDFFF) || (c >= 0xA1 && c <= 0xBF && c != 0xAA && c != 0xB5 && c != 0xBA) || c == 0xD7 || c == 0xF7)
    return false;
  return true;
}

// Escapes that a regular expression in Unicode mode allows; anything else
// (such as "\\m") is an error there, though std::regex would take it.
bool has_only_unicode_mode_escapes(std::string_view regexp) {
  // Looks at each backslash and the character after it, stepping past the escaped character, so
  // "\\\\" is one escape.
  for (std::size_t i = 0; i + 1 < regexp.size(); ++i) {
    if (regexp[i] != '\\') continue;
    char c = regexp[++i];
    if (std::string_view("^$\\.*+?()[]{}|/-bBdDwWsSfnrtv0123456789cxukpP").find(c) == std::string_view::npos)
      return false;
  }
  return true;
}

class Tokenizer {
 public:
  Tokenizer(std::string_view input, bool strict) : input_(input), strict_(strict) {}

  Expected<std::vector<Token>> run();

 private:
  std::uint32_t next_code_point() {
    auto [cp, len] = code_point_at(input_, next_index_);
    next_index_ += len;
    return cp;
  }
  // Each token records index_, the input offset where it starts, together with its value slice.
  // index_ then moves on to next_position.
  void add(TokenType type, std::size_t next_position, std::size_t value_position, std::size_t value_length) {
    tokens_.push_back({type, index_, std::string(input_.substr(value_position, value_length))});
    index_ = next_position;
  }
  void add_default(TokenType type, std::size_t next_position, std::size_t value_position) {
    add(type, next_position, value_position, next_position - value_position);
  }
  void add_default(TokenType type) { add_default(type, next_index_, index_); }
  // In strict mode the caller fails. Otherwise the span becomes an InvalidChar token and scanning
  // goes on.
  bool error(std::size_t next_position, std::size_t value_position) {
    if (strict_) return false;
    add_default(TokenType::InvalidChar, next_position, value_position);
    return true;
  }

  std::string_view input_;
  bool strict_;
  std::vector<Token> tokens_;
  std::size_t index_ = 0, next_index_ = 0;
};

Expected<std::vector<Token>> Tokenizer::run() {
  const auto fail_at = [&](std::size_t at) {
    return fail("invalid URL pattern `" + std::string(input_) + "` at " + std::to_string(at));
  };
  while (index_ < input_.size()) {
    next_index_ = index_;
    std::uint32_t c = next_code_point();
    if (c == '*') {
      add_default(TokenType::Asterisk);
    } else if (c == '+' || c == '?') {
      add_default(TokenType::OtherModifier);
    } else if (c == '\\') {
      // A trailing backslash has nothing to escape.
      if (next_index_ >= input_.size()) {
        if (!error(next_index_, index_)) return fail_at(index_);
        continue;
      }
      std::size_t escaped_index = next_index_;
      next_code_point();
      // The token's value is the escaped code point alone, without the backslash.
      add(TokenType::EscapedChar, next_index_, escaped_index, next_index_ - escaped_index);
    } else if (c == '{') {
      add_default(TokenType::Open);
    } else if (c == '}') {
      add_default(TokenType::Close);
    } else if (c == ':') {
      // Takes code points while they are valid name characters, applying start rules to the first
      // one. A ":" followed by no name character is an error.
      std::size_t name_position = next_index_, name_start = name_position;
      while (name_position < input_.size()) {
        next_index_ = name_position;
        std::uint32_t n = next_code_point();
        if (!is_valid_name_code_point(n, name_position == name_start)) break;
        name_position = next_index_;
      }
      if (name_position <= name_start) {
        if (!error(name_start, index_)) return fail_at(index_);
        continue;
      }
      add(TokenType::Name, name_position, name_start, name_position - name_start);
    } else if (c == '(') {
      int depth = 1;
      std::size_t position = next_index_, start = position;
      bool bad = false;
      while (position < input_.size()) {
        next_index_ = position;
        std::uint32_t r = next_code_point();
        // A regexp body may not contain non-ASCII characters or start with "?". For example,
        // "(?x)" at the start of the body is refused.
        if (r >= 0x80 || (position == start && r == '?')) {
          bad = true;
          break;
        }
        if (r == '\\') {
          if (position == input_.size() - 1) {
            bad = true;
            break;
          }
          if (next_code_point() >= 0x80) {
            bad = true;
            break;
          }
          position = next_index_;
          continue;
        }
        if (r == ')') {
          if (--depth == 0) {
            position = next_index_;
            break;
          }
        } else if (r == '(') {
          ++depth;
          // A nested "(" must be followed by "?", so "(a(?:b))" is accepted and "(a(b))" is not.
          // The position is restored after peeking.
          if (position == input_.size() - 1) {
            bad = true;
            break;
          }
          std::size_t temporary = next_index_;
          // Only non-capturing groups may nest: "(?".
          if (next_code_point() != '?') {
            bad = true;
            break;
          }
          next_index_ = temporary;
        }
        position = next_index_;
      }
      // Refuses a bad body, unbalanced parentheses, and the empty group "()". The -1 excludes the
      // closing ")".
      if (bad || depth != 0 || position - start - 1 == 0) {
        if (!error(start, index_)) return fail_at(index_);
        continue;
      }
      add(TokenType::Regexp, position, start, position - start - 1);
    } else {
      add_default(TokenType::Char);
    }
  }
  // Every token list ends with an End token that sits at the input length and has an empty value.
  add_default(TokenType::End, index_, index_);
  return std::move(tokens_);
}

// Backslash-escapes every regex metacharacter so the text matches literally.
std::string escape_regexp_string(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (std::string_view(".+*?^${}()[]|/\\").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

const char* modifier_string(Modifier m) {
  switch (m) {
    case Modifier::Optional: return "?";
    case Modifier::ZeroOrMore: return "*";
    case Modifier::OneOrMore: return "+";
    case Modifier::None: break;
  }
  return "";
}

// "[^/]+?" for paths, "[^.]+?" for hosts, "[^]+?" (anything) elsewhere.
std::string segment_wildcard_regexp(const PartOptions& options) {
  // With no delimiter this gives "[^]+?", which in ECMAScript means one or more of any character.
  // The string is also compared with user regexps to recognise segment wildcards.
  return "[^" + (options.delimiter ? escape_regexp_string(std::string(1, options.delimiter)) : std::string()) + "]+?";
}

// The same for std::regex, which does not understand "[^]".
std::string segment_wildcard_std_regex(const PartOptions& options) {
  // std::regex does not accept "[^]", so "[\s\S]" stands in when there is no delimiter.
  return options.delimiter ? segment_wildcard_regexp(options) : std::string("[\\s\\S]+?");
}

Part fixed_part(std::string text, Modifier modifier) {
  Part part{PartType::FixedText, std::move(text), modifier, {}, {}, {}};
  return part;
}

class PatternParser {
 public:
  PatternParser(std::vector<Token> tokens, const PartOptions& options, const Encoder& encode)
      : tokens_(std::move(tokens)), options_(options), encode_(encode) {}

  Expected<std::vector<Part>> run();

 private:
  // Indexing stays in range because the list ends with End, which no other check consumes, and run
  // stops after it.
  const Token* try_consume(TokenType type) {
    if (tokens_[index_].type != type) return nullptr;
    return &tokens_[index_++];
  }
  // A bare "*" is a wildcard only when no name comes before it. After a name it is left for
  // try_consume_modifier, as in ":path*".
  const Token* try_consume_regexp_or_wildcard(const Token* name) {
    const Token* token = try_consume(TokenType::Regexp);
    if (!name && !token) token = try_consume(TokenType::Asterisk);
    return token;
  }
  const Token* try_consume_modifier() {
    const Token* token = try_consume(TokenType::OtherModifier);
    return token ? token : try_consume(TokenType::Asterisk);
  }
  std::string consume_text() {
    std::string result;
    for (;;) {
      const Token* token = try_consume(TokenType::Char);
      if (!token) token = try_consume(TokenType::EscapedChar);
      if (!token) return result;
      result += token->value;
    }
  }
  // Empty text is never passed to the encoder.
  std::optional<std::string> encode(std::string_view text) { return text.empty() ? std::string() : encode_(text); }
  Expected<void> flush_pending();
  Expected<void> add_part(std::string prefix, const Token* name, const Token* regexp_or_wildcard, std::string suffix,
                          const Token* modifier);

  std::vector<Token> tokens_;
  // options_ and encode_ are references. They must outlive the parser, which parse_pattern
  // guarantees by running it at once.
  const PartOptions& options_;
  const Encoder& encode_;
  std::vector<Part> parts_;
  std::string pending_;
  std::size_t index_ = 0;
  // Unnamed groups are named "0", "1", ... in the order they appear.
  int next_numeric_name_ = 0;
};

// Adjacent fixed text builds up in pending_ and becomes one FixedText part, encoded once.
Expected<void> PatternParser::flush_pending() {
  if (pending_.empty()) return {};
  auto encoded = encode(pending_);
  if (!encoded) return fail("invalid URL pattern text `" + pending_ + "`");
  pending_.clear();
  parts_.push_back(fixed_part(std::move(*encoded), Modifier::None));
  return {};
}

Expected<void> PatternParser::add_part(std::string prefix, const Token* name, const Token* regexp_or_wildcard,
                                       std::string suffix, const Token* modifier_token) {
  Modifier modifier = Modifier::None;
  if (modifier_token) {
    modifier = modifier_token->value == "?"   ? Modifier::Optional
               : modifier_token->value == "*" ? Modifier::ZeroOrMore
                                              : Modifier::OneOrMore;
  }
  // A plain-text group with no modifier, such as "{abc}", just joins the pending text.
  if (!name && !regexp_or_wildcard && modifier == Modifier::None) {
    pending_ += prefix;
    return {};
  }
  if (auto flushed = flush_pending(); !flushed) return flushed;
  // A text group with a modifier, such as "{.html}?", becomes a FixedText part carrying that
  // modifier. An empty one is dropped.
  if (!name && !regexp_or_wildcard) {
    if (prefix.empty()) return {};
    auto encoded = encode(prefix);
    if (!encoded) return fail("invalid URL pattern text `" + prefix + "`");
    parts_.push_back(fixed_part(std::move(*encoded), modifier));
    return {};
  }
  std::string regexp;
  PartType type = PartType::Regexp;
  if (!regexp_or_wildcard) {
    type = PartType::SegmentWildcard;
  } else if (regexp_or_wildcard->type == TokenType::Asterisk) {
    type = PartType::FullWildcard;
  } else {
    regexp = regexp_or_wildcard->value;
    // "([^/]+?)" in a path is the same as the default segment wildcard, so it is stored as a
    // SegmentWildcard without a regexp. ".*" likewise becomes a FullWildcard.
    if (regexp == segment_wildcard_regexp(options_)) {
      type = PartType::SegmentWildcard;
      regexp.clear();
    } else if (regexp == ".*") {
      type = PartType::FullWildcard;
      regexp.clear();
    }
  }
  std::string part_name;
  if (name) part_name = name->value;
  else part_name = std::to_string(next_numeric_name_++);
  // Group names must be unique in a component, so "/:id/:id" is an error.
  for (const auto& part : parts_)
    if (part.type != PartType::FixedText && part.name == part_name) return fail("duplicate group name `" + part_name + "`");
  auto encoded_prefix = encode(prefix), encoded_suffix = encode(suffix);
  if (!encoded_prefix || !encoded_suffix) return fail("invalid URL pattern text `" + prefix + suffix + "`");
  parts_.push_back({type, std::move(regexp), modifier, std::move(part_name), std::move(*encoded_prefix),
                    std::move(*encoded_suffix)});
  return {};
}

Expected<std::vector<Part>> PatternParser::run() {
  while (index_ < tokens_.size()) {
    const Token* char_token = try_consume(TokenType::Char);
    const Token* name = try_consume(TokenType::Name);
    const Token* regexp_or_wildcard = try_consume_regexp_or_wildcard(name);
    if (name || regexp_or_wildcard) {
      std::string prefix = char_token ? char_token->value : "";
      // Only a single character equal to the component's prefix (such as "/" in paths) becomes the
      // part's prefix. For example, "/:id" gives prefix "/", while in "-:id" the "-" stays fixed
      // text.
      if (!prefix.empty() && !(prefix.size() == 1 && options_.prefix && prefix[0] == options_.prefix)) {
        pending_ += prefix;
        prefix.clear();
      }
      if (auto flushed = flush_pending(); !flushed) return Error{flushed.error()};
      const Token* modifier = try_consume_modifier();
      if (auto added = add_part(prefix, name, regexp_or_wildcard, "", modifier); !added) return Error{added.error()};
      continue;
    }
    const Token* fixed = char_token ? char_token : try_consume(TokenType::EscapedChar);
    if (fixed) {
      pending_ += fixed->value;
      continue;
    }
    // Parses a group of the form "{prefix :name (regexp) suffix}modifier", where every piece is
    // optional.
    if (try_consume(TokenType::Open)) {
      std::string prefix = consume_text();
      const Token* inner_name = try_consume(TokenType::Name);
      const Token* inner_regexp = try_consume_regexp_or_wildcard(inner_name);
      std::string suffix = consume_text();
      if (!try_consume(TokenType::Close)) return fail("URL pattern group is not closed");
      const Token* modifier = try_consume_modifier();
      if (auto added = add_part(prefix, inner_name, inner_regexp, suffix, modifier); !added)
        return Error{added.error()};
      continue;
    }
    if (auto flushed = flush_pending(); !flushed) return Error{flushed.error()};
    // Anything that reaches here must be End. A stray "}", a modifier or an InvalidChar is an
    // error.
    if (!try_consume(TokenType::End)) return fail("unexpected `" + tokens_[index_].value + "` in URL pattern");
  }
  return std::move(parts_);
}

// Builds an anchored ECMAScript regex. Each non-fixed part adds exactly one capturing group, in
// order, so capture i+1 belongs to names_[i].
std::string generate_regexp(const std::vector<Part>& parts, const PartOptions& options) {
  std::string result = "^";
  for (const auto& part : parts) {
    if (part.type == PartType::FixedText) {
      if (part.modifier == Modifier::None) result += escape_regexp_string(part.value);
      else result += "(?:" + escape_regexp_string(part.value) + ")" + modifier_string(part.modifier);
      continue;
    }
    std::string value = part.type == PartType::SegmentWildcard ? segment_wildcard_std_regex(options)
                        : part.type == PartType::FullWildcard  ? std::string("[\\s\\S]*")
                                                               : part.value;
    bool single = part.modifier == Modifier::None || part.modifier == Modifier::Optional;
    if (part.prefix.empty() && part.suffix.empty()) {
      if (single) result += "(" + value + ")" + modifier_string(part.modifier);
      else result += "((?:" + value + ")" + modifier_string(part.modifier) + ")";
      continue;
    }
    std::string prefix = escape_regexp_string(part.prefix), suffix = escape_regexp_string(part.suffix);
    if (single) {
      result += "(?:" + prefix + "(" + value + ")" + suffix + ")" + modifier_string(part.modifier);
      continue;
    }
    // A repeated part with a prefix or suffix becomes prefix(value(suffix prefix value)*)suffix.
    // For example, "/:p+" gives "(?:\/((?:[^\/]+?)(?:\/(?:[^\/]+?))*))", and "*" then appends "?".
    result += "(?:" + prefix + "((?:" + value + ")(?:" + suffix + prefix + "(?:" + value + "))*)" + suffix + ")";
    if (part.modifier == Modifier::ZeroOrMore) result += "?";
  }
  return result + "$";
}

std::string generate_pattern_string(const std::vector<Part>& parts, const PartOptions& options) {
  std::string result;
  const std::string prefix_char = options.prefix ? std::string(1, options.prefix) : std::string();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const Part& part = parts[i];
    const Part* previous = i > 0 ? &parts[i - 1] : nullptr;
    const Part* next = i + 1 < parts.size() ? &parts[i + 1] : nullptr;
    if (part.type == PartType::FixedText) {
      if (part.modifier == Modifier::None) result += escape_pattern_string(part.value);
      else result += "{" + escape_pattern_string(part.value) + "}" + modifier_string(part.modifier);
      continue;
    }
    // A name that starts with a digit is a numbered group, so no ":name" is written for it.
    bool custom_name = !is_ascii_digit(static_cast<unsigned char>(part.name[0]));
    // Braces are needed when there is a suffix, or a prefix other than the component's prefix
    // character.
    bool needs_grouping = !part.suffix.empty() || (!part.prefix.empty() && part.prefix != prefix_char);
    // A named segment wildcard directly followed by a name character or a numbered group needs
    // braces so the name does not swallow what follows: ":a" then text "b" is written "{:a}b".
    if (!needs_grouping && custom_name && part.type == PartType::SegmentWildcard && part.modifier == Modifier::None &&
        next && next->prefix.empty() && next->suffix.empty()) {
      if (next->type == PartType::FixedText) {
        needs_grouping = !next->value.empty() && is_valid_name_code_point(code_point_at(next->value, 0).first, false);
      } else {
        needs_grouping = is_ascii_digit(static_cast<unsigned char>(next->name[0]));
      }
    }
    // In "/{:id}" the id part has no prefix, but the text before it ends in "/". Without braces,
    // "/:id" would parse again with "/" as the part's prefix.
    if (!needs_grouping && part.prefix.empty() && previous && previous->type == PartType::FixedText &&
        !previous->value.empty() && options.prefix && previous->value.back() == options.prefix) {
      needs_grouping = true;
    }
    if (needs_grouping) result += "{";
    result += escape_pattern_string(part.prefix);
    if (custom_name) result += ":" + part.name;
    if (part.type == PartType::Regexp) {
      result += "(" + part.value + ")";
    } else if (part.type == PartType::SegmentWildcard && !custom_name) {
      result += "(" + segment_wildcard_regexp(options) + ")";
    } else if (part.type == PartType::FullWildcard) {
      // A numbered full wildcard is written "*", except directly after an unmodified non-fixed
      // part with no braces or prefix, where "(.*)" keeps it a separate group.
      if (!custom_name && (!previous || previous->type == PartType::FixedText || previous->modifier != Modifier::None ||
                           needs_grouping || !part.prefix.empty())) {
        result += "*";
      } else {
        result += "(.*)";
      }
    }
    // A suffix that starts with a name character is escaped so it does not extend the name when
    // the string is parsed again.
    if (part.type == PartType::SegmentWildcard && custom_name && !part.suffix.empty() &&
        is_valid_name_code_point(code_point_at(part.suffix, 0).first, false)) {
      result += "\\";
    }
    result += escape_pattern_string(part.suffix);
    if (needs_grouping) result += "}";
    result += modifier_string(part.modifier);
  }
  return result;
}

// Folds only ASCII letters. Other bytes compare exactly.
char fold(char c, bool ignore_case) { return ignore_case && c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool text_at(std::string_view input, std::size_t pos, std::string_view text, bool ignore_case) {
  // The pos > size test comes first so the subtraction cannot wrap around.
  if (pos > input.size() || input.size() - pos < text.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (fold(input[pos + i], ignore_case) != fold(text[i], ignore_case)) return false;
  return true;
}

}  // namespace

// strict makes bad input an error. Otherwise it becomes InvalidChar tokens.
Expected<std::vector<Token>> tokenize(std::string_view input, bool strict) { return Tokenizer(input, strict).run(); }

std::string escape_pattern_string(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Backslash-escapes every character that has meaning in pattern syntax.
    if (std::string_view("+*?:{}()\\").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

Expected<std::vector<Part>> parse_pattern(std::string_view input, const PartOptions& options, const Encoder& encode) {
  // Component patterns are always tokenized strictly.
  auto tokens = tokenize(input, true);
  if (!tokens) return Error{tokens.error()};
  return PatternParser(std::move(*tokens), options, encode).run();
}

struct ComponentMatcher::Regex {
  std::regex regex;
};

Expected<ComponentMatcher> ComponentMatcher::compile(std::string_view pattern, const PartOptions& options,
                                                     const Encoder& encode) {
  auto parts = parse_pattern(pattern, options, encode);
  if (!parts) return Error{parts.error()};
  ComponentMatcher m;
  m.options_ = options;
  m.pattern_ = generate_pattern_string(*parts, options);
  for (const auto& part : *parts) {
    // names_ gets one entry per non-fixed part, in order. Its index is the group number used by
    // spans and by the regex captures.
    if (part.type != PartType::FixedText) m.names_.push_back(part.name);
    if (part.type == PartType::Regexp) m.has_regexp_groups_ = true;
  }
  bool literal = true;
  // The pattern is a literal when every part is unmodified fixed text. "/api" gives the literal
  // "/api", and an empty pattern has no parts and matches only an empty input.
  for (const auto& part : *parts) literal = literal && part.type == PartType::FixedText && part.modifier == Modifier::None;
  if (literal) {
    m.kind_ = Kind::Literal;
    for (const auto& part : *parts) m.literal_ += part.value;
  } else if (parts->size() == 1 && (*parts)[0].type == PartType::FullWildcard && (*parts)[0].prefix.empty() &&
             (*parts)[0].suffix.empty() && (*parts)[0].modifier == Modifier::None) {
    // A lone "*" with no prefix, suffix or modifier matches any input.
    m.kind_ = Kind::Any;
  } else if (!m.has_regexp_groups_) {
    m.kind_ = Kind::Parts;
  } else {
    // A custom regular expression: the whole component becomes one regex.
    m.kind_ = Kind::Regex;
    auto flags = std::regex::ECMAScript;
    if (options.ignore_case) flags |= std::regex::icase;
    // std::regex accepts escapes that a Unicode-mode regex rejects, so those are checked first.
    for (const auto& part : *parts)
      if (part.type == PartType::Regexp && !has_only_unicode_mode_escapes(part.value))
        return fail("invalid regular expression `" + part.value + "` in URL pattern");
    try {
      m.regex_ = std::make_shared<Regex>(Regex{std::regex(generate_regexp(*parts, options), flags)});
    } catch (const std::regex_error&) {
      return fail("invalid regular expression in URL pattern `" + std::string(pattern) + "`");
    }
  }
  m.parts_ = std::move(*parts);
  return m;
}

// Backtracking over the part list, trying alternatives in the order a
// JavaScript regex engine would, so captured groups come out the same.
bool ComponentMatcher::match_parts(std::string_view input, Spans& spans) const {
  const bool icase = options_.ignore_case;
  const std::size_t n = input.size();
  // Returns the position of the next delimiter at or after pos, or the input end when there is
  // none or the component has no delimiter.
  auto segment_end = [&](std::size_t pos) {
    if (!options_.delimiter) return n;
    auto end = input.find(options_.delimiter, pos);
    return end == std::string_view::npos ? n : end;
  };

  // from(index, pos, group) tries to match parts from index onward starting at input position pos,
  // with group the next span slot. It succeeds only if the input is used up exactly.
  std::function<bool(std::size_t, std::size_t, std::size_t)> from;
  // Tries the inner wildcard of `part` at `pos` in regex order and calls `then`
  // with each end position until it succeeds.
  auto each_inner = [&](const Part& part, std::size_t pos, const std::function<bool(std::size_t)>& then) {
    if (part.type == PartType::SegmentWildcard) {
      std::size_t end = segment_end(pos);
      // A segment wildcard takes at least one character and stops before the delimiter.
      for (std::size_t q = pos + 1; q <= end; ++q)  // lazy: shortest first
        if (then(q)) return true;
      return false;
    }
    // A full wildcard may be empty. It tries every end from the input end down to pos.
    for (std::size_t q = n + 1; q-- > pos;)  // greedy: longest first
      if (then(q)) return true;
    return false;
  };

  from = [&](std::size_t index, std::size_t pos, std::size_t group) -> bool {
    if (index == parts_.size()) return pos == n;
    const Part& part = parts_[index];
    if (part.type == PartType::FixedText) {
      const std::size_t len = part.value.size();
      if (part.modifier == Modifier::None || part.modifier == Modifier::Optional) {
        if (text_at(input, pos, part.value, icase) && from(index + 1, pos + len, group)) return true;
        return part.modifier == Modifier::Optional && from(index + 1, pos, group);
      }
      // Counts how many copies of the text fit in a row, then tries the largest count first, down
      // to 1 for "+" or 0 for "*".
      std::size_t max = 0;
      while (text_at(input, pos + max * len, part.value, icase)) ++max;
      std::size_t min = part.modifier == Modifier::OneOrMore ? 1 : 0;
      for (std::size_t k = max + 1; k-- > min;)
        if (from(index + 1, pos + k * len, group)) return true;
      return false;
    }

    // The span is reset whenever this part fails, so a failed branch leaves no capture behind.
    auto& span = spans[group];
    const bool repeated = part.modifier == Modifier::ZeroOrMore || part.modifier == Modifier::OneOrMore;
    const bool optional = part.modifier == Modifier::Optional || part.modifier == Modifier::ZeroOrMore;
    const std::string& prefix = part.prefix;
    const std::string& suffix = part.suffix;

    if (repeated && prefix.empty() && suffix.empty()) {
      // ((?:inner)*): any run the inner wildcard could cover, longest first.
      std::size_t end = part.type == PartType::SegmentWildcard ? segment_end(pos) : n;
      std::size_t min = part.modifier == Modifier::OneOrMore && part.type == PartType::SegmentWildcard ? 1 : 0;
      for (std::size_t q = end + 1; q-- > pos + min;) {
        span = std::make_pair(pos, q - pos);
        if (from(index + 1, q, group + 1)) return true;
      }
      span.reset();
      return false;
    }

    if (text_at(input, pos, prefix, icase)) {
      const std::size_t start = pos + prefix.size();
      if (!repeated) {
        // A single occurrence: each possible inner end must be followed by the suffix, and the
        // rest of the parts must match after it.
        bool found = each_inner(part, start, [&](std::size_t q) {
          if (!text_at(input, q, suffix, icase)) return false;
          // As in JavaScript, an optional group never matches the empty string.
          if (optional && q + suffix.size() == pos) return false;
          span = std::make_pair(start, q - start);
          return from(index + 1, q + suffix.size(), group + 1);
        });
        if (found) return true;
      } else {
        // P(inner(?:S P inner)*)S: after each inner, first try one more repetition.
        std::function<bool(std::size_t)> after_inner = [&](std::size_t q) -> bool {
          // again is where the next repetition's inner match starts, once one suffix and one
          // prefix have been passed.
          const std::size_t again = q + suffix.size() + prefix.size();
          if (text_at(input, q, suffix, icase) && text_at(input, q + suffix.size(), prefix, icase) &&
              each_inner(part, again, after_inner))
            return true;
          if (!text_at(input, q, suffix, icase)) return false;
          span = std::make_pair(start, q - start);
          return from(index + 1, q + suffix.size(), group + 1);
        };
        if (each_inner(part, start, after_inner)) return true;
      }
    }
    span.reset();
    // An optional part that did not match is skipped with its span empty, which exec reports as a
    // nullopt group.
    return optional && from(index + 1, pos, group + 1);
  };
  return from(0, 0, 0);
}

bool ComponentMatcher::matches(std::string_view input) const {
  switch (kind_) {
    case Kind::Any:
      return true;
    case Kind::Literal:
      if (!options_.ignore_case) return input == literal_;
      // Case-insensitive literal comparison folds ASCII letters only.
      return input.size() == literal_.size() && text_at(input, 0, literal_, true);
    case Kind::Parts: {
      // One span per group, all empty until match_parts sets them.
      Spans spans(names_.size());
      return match_parts(input, spans);
    }
    case Kind::Regex:
      // The whole input must match, not a substring.
      return std::regex_match(input.begin(), input.end(), regex_->regex);
  }
  return false;
}

std::optional<ComponentMatcher::Groups> ComponentMatcher::exec(std::string_view input) const {
  Groups groups;
  switch (kind_) {
    case Kind::Any:
      // The Any kind has a single unnamed FullWildcard part, so names_[0] exists. That group
      // captures the whole input.
      groups.emplace_back(names_[0], std::string(input));
      return groups;
    case Kind::Literal:
      if (!matches(input)) return std::nullopt;
      // A literal has no groups, so a match returns an empty list.
      return groups;
    case Kind::Parts: {
      Spans spans(names_.size());
      if (!match_parts(input, spans)) return std::nullopt;
      for (std::size_t i = 0; i < names_.size(); ++i) {
        if (spans[i]) groups.emplace_back(names_[i], std::string(input.substr(spans[i]->first, spans[i]->second)));
        else groups.emplace_back(names_[i], std::nullopt);
      }
      return groups;
    }
    case Kind::Regex: {
      std::match_results<std::string_view::const_iterator> match;
      if (!std::regex_match(input.begin(), input.end(), match, regex_->regex)) return std::nullopt;
      for (std::size_t i = 0; i < names_.size(); ++i) {
        // Capture i+1 belongs to names_[i], because generate_regexp emits one capture per
        // non-fixed part. A group that did not take part is reported as nullopt.
        if (match[i + 1].matched) groups.emplace_back(names_[i], match[i + 1].str());
        else groups.emplace_back(names_[i], std::nullopt);
      }
      return groups;
    }
  }
  return std::nullopt;
}

}  // namespace orvel::acl::urlpattern
