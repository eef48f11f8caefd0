#pragma once
// Glob patterns for window and web-view labels: `*` any run of characters,
// `?` one character, `[...]` a character class; case-sensitive, whole label.
#include <string>
#include <string_view>

#include "common/expected.hpp"

namespace orvel::acl {

class Glob {
 public:
  static Expected<Glob> compile(std::string_view pattern);
  bool matches(std::string_view label) const;
  const std::string& source() const { return source_; }

 private:
  std::string source_;
};

}  // namespace orvel::acl
