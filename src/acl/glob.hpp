#pragma once
// Glob patterns for window and web-view labels: `*` any run of characters,
// `?` one character, `[...]` a character class (ranges, `!` or `^` to
// negate); case-sensitive, whole label.
#include <string>
#include <string_view>
#include <vector>

#include "common/expected.hpp"

namespace orvel::acl {

class Glob {
 public:
  static Expected<Glob> compile(std::string_view pattern);
  bool matches(std::string_view label) const;
  const std::string& source() const { return source_; }

 private:
  struct Range {
    unsigned char low, high;
  };
  struct Token {
    enum Kind { Literal, AnyOne, AnyRun, Class } kind;
    char literal = 0;
    explicit Token(Kind k, char c = 0) : kind(k), literal(c) {}
    bool negated = false;
    std::vector<Range> ranges;  // Class only
  };

  bool token_matches(const Token& token, char c) const;

  std::string source_;
  std::vector<Token> tokens_;
  bool plain_ = true;  // only literals: a string compare suffices
};

}  // namespace orvel::acl
