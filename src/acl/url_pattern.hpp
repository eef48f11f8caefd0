#pragma once
// A matcher for the URL Pattern standard, built from the constructor-string
// form ("http://localhost:3000"), with the capability's relaxations: an empty
// or "/" pathname and an empty search or hash match anything.
#include <memory>
#include <string>
#include <string_view>

#include "common/expected.hpp"

namespace orvel::acl {

class UrlPattern {
 public:
  // Standard constructor-string compilation, optionally with a base URL.
  static Expected<UrlPattern> compile(std::string_view pattern, std::string_view base_url = {});
  // The capability form: compile, then widen empty/"/" pathname and empty
  // search and hash to "*".
  static Expected<UrlPattern> compile_capability(std::string_view pattern);

  // Tests a full URL string against every component.
  bool matches(std::string_view url) const;
  const std::string& source() const { return source_; }

  // Pattern strings of the components (after canonicalisation).
  struct Components {
    std::string protocol, username, password, hostname, port, pathname, search, hash;
  };
  const Components& components() const { return components_; }

 private:
  std::string source_;
  Components components_;
  struct Compiled;
  std::shared_ptr<const Compiled> compiled_;
};

}  // namespace orvel::acl
