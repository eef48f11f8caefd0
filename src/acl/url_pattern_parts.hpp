#pragma once
// The pieces of a URL pattern below the URL level: the pattern tokenizer, the
// part-list parser, and the matcher of one component (protocol, hostname,
// pathname, ...) compiled from its pattern string.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/expected.hpp"

namespace orvel::acl::urlpattern {

enum class TokenType { Open, Close, Regexp, Name, Char, EscapedChar, OtherModifier, Asterisk, End, InvalidChar };

struct Token {
  TokenType type;
  std::size_t index;  // byte offset in the input
  std::string value;
};

// Strict tokenizing fails on malformed input; lenient turns it into
// invalid-char tokens (used by the constructor-string parser).
Expected<std::vector<Token>> tokenize(std::string_view input, bool strict);

enum class Modifier { None, Optional, ZeroOrMore, OneOrMore };
enum class PartType { FixedText, Regexp, SegmentWildcard, FullWildcard };

struct Part {
  PartType type;
  std::string value;  // text or regexp
  Modifier modifier = Modifier::None;
  std::string name, prefix, suffix;
};

struct PartOptions {
  char delimiter = 0;  // 0: none
  char prefix = 0;     // 0: none
  bool ignore_case = false;
};

// Canonicalises a fixed piece of a component; nullopt when it is invalid.
using Encoder = std::function<std::optional<std::string>(std::string_view)>;

Expected<std::vector<Part>> parse_pattern(std::string_view input, const PartOptions& options, const Encoder& encode);
std::string escape_pattern_string(std::string_view text);

// One compiled component. Literal and full-wildcard components compare
// without any search; other part lists go to a backtracking matcher, and
// only parts with a custom regular expression need std::regex.
class ComponentMatcher {
 public:
  static Expected<ComponentMatcher> compile(std::string_view pattern, const PartOptions& options,
                                            const Encoder& encode);

  bool matches(std::string_view input) const;
  // Group names and values of a match (nullopt: the group took no part).
  using Groups = std::vector<std::pair<std::string, std::optional<std::string>>>;
  std::optional<Groups> exec(std::string_view input) const;

  const std::string& pattern() const { return pattern_; }
  bool has_regexp_groups() const { return has_regexp_groups_; }

  struct Regex;

 private:
  enum class Kind { Any, Literal, Parts, Regex };
  using Spans = std::vector<std::optional<std::pair<std::size_t, std::size_t>>>;
  bool match_parts(std::string_view input, Spans& spans) const;

  Kind kind_ = Kind::Any;
  std::string pattern_;
  std::string literal_;
  std::vector<Part> parts_;
  std::vector<std::string> names_;
  PartOptions options_;
  bool has_regexp_groups_ = false;
  std::shared_ptr<const Regex> regex_;
};

}  // namespace orvel::acl::urlpattern
