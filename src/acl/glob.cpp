/*
 * Compiles a label pattern once into tokens and matches labels against them. compile turns each
 * character into a literal, any-one, any-run or class token and records whether any wildcard
 * appeared. matches uses a plain string compare when none did. Otherwise it walks tokens and text
 * together, resuming just after the last star on each mismatch.
 */
#include "acl/glob.hpp"

namespace orvel::acl {

Expected<Glob> Glob::compile(std::string_view pattern) {
  Glob glob;
  glob.source_ = std::string(pattern);
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c == '*') {
      glob.plain_ = false;
      // A run of stars means the same as one.
      if (glob.tokens_.empty() || glob.tokens_.back().kind != Token::AnyRun) glob.tokens_.emplace_back(Token::AnyRun);
    } else if (c == '?') {
      glob.plain_ = false;
      glob.tokens_.emplace_back(Token::AnyOne);
    } else if (c == '[') {
      glob.plain_ = false;
      Token token(Token::Class);
      std::size_t j = i + 1;
      if (j < pattern.size() && (pattern[j] == '!' || pattern[j] == '^')) {
        token.negated = true;
        ++j;
      }
      // A `]` right after the opening (or the negation) is a member, not the end.
      bool first = true;
      for (; j < pattern.size() && (first || pattern[j] != ']'); ++j, first = false) {
        auto low = static_cast<unsigned char>(pattern[j]);
        auto high = low;
        // A '-' forms a range only between two members. In "[a-]" the '-' before ']' stays a plain
        // member, and "[z-a]" is refused because high < low.
        if (j + 2 < pattern.size() && pattern[j + 1] == '-' && pattern[j + 2] != ']') {
          high = static_cast<unsigned char>(pattern[j + 2]);
          j += 2;
          if (high < low) return fail("invalid range in glob pattern `" + glob.source_ + "`");
        }
        token.ranges.push_back({low, high});
      }
      // Running off the end without a closing ']', as in "[abc", fails. Otherwise i moves onto the
      // ']' so the loop's ++i continues after it.
      if (j >= pattern.size()) return fail("unterminated character class in glob pattern `" + glob.source_ + "`");
      glob.tokens_.push_back(std::move(token));
      i = j;
    } else {
      glob.tokens_.emplace_back(Token::Literal, c);
    }
  }
  return glob;
}

bool Glob::token_matches(const Token& token, char c) const {
  switch (token.kind) {
    case Token::Literal:
      return token.literal == c;
    case Token::AnyOne:
      return true;
    case Token::Class: {
      auto u = static_cast<unsigned char>(c);
      bool in = false;
      for (const auto& range : token.ranges) in = in || (range.low <= u && u <= range.high);
      // The negated flag inverts the result: a hit in "[!0-9]" yields false and a miss yields
      // true.
      return in != token.negated;
    }
    case Token::AnyRun:
      break;
  }
  return false;
}

bool Glob::matches(std::string_view label) const {
  if (plain_) return label == source_;
  // Classic single-backtrack wildcard match: on a mismatch, let the last `*`
  // swallow one more character. Linear in practice, never exponential.
  std::size_t t = 0, s = 0;
  std::size_t star_token = std::string::npos, star_text = 0;
  while (s < label.size()) {
    if (t < tokens_.size() && tokens_[t].kind == Token::AnyRun) {
      star_token = t++;
      star_text = s;
    } else if (t < tokens_.size() && token_matches(tokens_[t], label[s])) {
      ++t;
      ++s;
    } else if (star_token != std::string::npos) {
      t = star_token + 1;
      s = ++star_text;
    } else {
      return false;
    }
  }
  while (t < tokens_.size() && tokens_[t].kind == Token::AnyRun) ++t;
  return t == tokens_.size();
}

}  // namespace orvel::acl
