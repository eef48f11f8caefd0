#pragma once
// URLs as browsers parse them (WHATWG URL Standard): absolute URLs, relative
// references against a base, host canonicalisation (IPv4/IPv6, lower-cased
// domains), percent-encoding and `.`/`..` path normalisation.
//
// Not supported: internationalised domain names. A special-scheme host that
// is not ASCII after percent-decoding fails to parse, and `xn--` labels are
// taken as they are, without checking their punycode.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvel {

class Url {
 public:
  // The URL that `input` denotes, resolved against `base` when it is a
  // relative reference; nullopt when it is no valid URL.
  static std::optional<Url> parse(std::string_view input, const Url* base = nullptr);
  static std::optional<Url> parse(std::string_view input, std::string_view base);

  const std::string& href() const { return href_; }
  const std::string& scheme() const { return scheme_; }  // "https"
  std::string protocol() const { return scheme_ + ":"; }
  const std::string& username() const { return username_; }
  const std::string& password() const { return password_; }
  std::string host() const;                                   // hostname[:port]
  std::string hostname() const { return host_.value_or(""); }  // IPv6 in brackets
  std::string port() const { return port_ ? std::to_string(*port_) : std::string(); }
  std::string pathname() const;
  std::string search() const;  // "" or "?query"
  std::string hash() const;    // "" or "#fragment"
  // "scheme://host[:port]" for http(s), ws(s), ftp (and blob: of those);
  // "null" for every opaque origin.
  std::string origin() const;

  bool has_host() const { return host_.has_value(); }
  std::optional<std::uint16_t> port_number() const { return port_; }
  bool is_special() const;
  bool has_opaque_path() const { return opaque_path_; }

  // Default port of a special scheme ("http" -> 80); nullopt for others.
  static std::optional<std::uint16_t> default_port(std::string_view scheme);
  static bool is_special_scheme(std::string_view scheme);

 private:
  friend class UrlParser;
  friend struct UrlComponentCanon;
  void serialize();

  std::string scheme_, username_, password_;
  std::optional<std::string> host_;  // serialised; "" is the empty host
  std::optional<std::uint16_t> port_;
  bool opaque_path_ = false;
  std::vector<std::string> path_;  // opaque: one element holding the whole path
  std::optional<std::string> query_, fragment_;
  std::string href_;
};

// Decodes %XX escapes; anything else (a lone or malformed `%` included) is kept.
std::string percent_decode(std::string_view text);

// Canonical forms of single URL components, as the URL parser would produce
// them when the component is set on its own. nullopt when the value is not
// valid for that component. Used to canonicalise URL Pattern parts.
namespace url_component {
std::optional<std::string> protocol(std::string_view value);
std::string username(std::string_view value);
std::string password(std::string_view value);
// `special` chooses domain rules (special schemes) or opaque-host rules.
std::optional<std::string> hostname(std::string_view value, bool special);
std::optional<std::string> ipv6_hostname(std::string_view value);
std::optional<std::string> port(std::string_view value, std::string_view scheme);
std::optional<std::string> pathname(std::string_view value);         // hierarchical path
std::optional<std::string> opaque_pathname(std::string_view value);  // opaque path
std::string search(std::string_view value, bool special);
std::string hash(std::string_view value);
}  // namespace url_component

}  // namespace orvel
