#pragma once
// A matcher for the URL Pattern standard, built from the constructor-string
// form ("http://localhost:3000") or from separate component patterns, with
// the capability's relaxations: an empty or "/" pathname and an empty search
// or hash match anything.
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/expected.hpp"

namespace orvel::acl {

struct UrlPatternOptions {
  bool ignore_case = false;  // pathname, search and hash only
};

class UrlPattern {
 public:
  // Component patterns (or, as a match input, component values) given one
  // by one; an absent component is a wildcard in a pattern and empty in an input.
  struct Init {
    std::optional<std::string> protocol, username, password, hostname, port, pathname, search, hash, base_url;
  };
  using Options = UrlPatternOptions;

  // Standard constructor-string compilation, optionally with a base URL.
  static Expected<UrlPattern> compile(std::string_view pattern, std::optional<std::string_view> base_url = std::nullopt,
                                      Options options = {});
  static Expected<UrlPattern> compile(const Init& init, Options options = {});
  // The capability form: compile, then widen empty/"/" pathname and empty
  // search and hash to "*".
  static Expected<UrlPattern> compile_capability(std::string_view pattern);

  // Tests a full URL string against every component. An unparsable URL does
  // not match.
  bool matches(std::string_view url) const;

  // What a match captured: per component, the input and its named groups
  // (unnamed groups are named "0", "1", ...; nullopt = group did not take part).
  struct ComponentResult {
    std::string input;
    std::map<std::string, std::optional<std::string>> groups;
  };
  struct MatchResult {
    ComponentResult protocol, username, password, hostname, port, pathname, search, hash;
  };
  // nullopt when the input does not match (or is no valid URL); an error when
  // the input itself is malformed (an init with a base URL given twice).
  Expected<std::optional<MatchResult>> exec(std::string_view url,
                                            std::optional<std::string_view> base_url = std::nullopt) const;
  // A base URL cannot go with separate components: that is an error.
  Expected<std::optional<MatchResult>> exec(const Init& input,
                                            std::optional<std::string_view> base_url = std::nullopt) const;

  const std::string& source() const { return source_; }

  // Pattern strings of the components (after canonicalisation).
  struct Components {
    std::string protocol, username, password, hostname, port, pathname, search, hash;
  };
  const Components& components() const { return components_; }
  bool has_regexp_groups() const;

  struct Compiled;  // per-component matchers (url_pattern.cpp)

 private:
  static Expected<UrlPattern> build(const Init& processed, Options options);
  std::optional<MatchResult> match_components(const std::array<std::string, 8>& values) const;

  std::string source_;
  Components components_;
  std::shared_ptr<const Compiled> compiled_;
};

}  // namespace orvel::acl
