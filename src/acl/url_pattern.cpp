#include "acl/url_pattern.hpp"

// First cut: origin-only patterns ("scheme://host[:port]"), enough for the
// capability. Replaced by the full matcher.
namespace orvel::acl {

struct UrlPattern::Compiled {
  std::string prefix;
};

Expected<UrlPattern> UrlPattern::compile(std::string_view pattern, std::string_view, Options) {
  UrlPattern p;
  p.source_ = std::string(pattern);
  auto compiled = std::make_shared<Compiled>();
  compiled->prefix = p.source_;
  while (!compiled->prefix.empty() && compiled->prefix.back() == '/') compiled->prefix.pop_back();
  p.compiled_ = compiled;
  return p;
}

Expected<UrlPattern> UrlPattern::compile_capability(std::string_view pattern) { return compile(pattern); }

bool UrlPattern::matches(std::string_view url) const {
  const auto& prefix = compiled_->prefix;
  if (url.substr(0, prefix.size()) != prefix) return false;
  return url.size() == prefix.size() || url[prefix.size()] == '/' || url[prefix.size()] == '?' ||
         url[prefix.size()] == '#';
}

}  // namespace orvel::acl
