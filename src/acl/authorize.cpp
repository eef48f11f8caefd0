#include "acl/authorize.hpp"

#include <algorithm>

namespace orvel::acl {
namespace {

constexpr std::string_view kProtocolHost = "kivra.localhost";
constexpr std::string_view kLocalhostSuffix = ".localhost";

std::string lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

bool is_special(std::string_view scheme) { return default_port(scheme) || scheme == "file"; }

bool same_origin(const UrlOrigin& a, const UrlOrigin& b) {
  return a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

}  // namespace

std::optional<UrlOrigin> parse_url_origin(std::string_view url) {
  // Scheme: a letter, then letters, digits, '+', '-', '.', up to ':'.
  std::size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  auto is_alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!is_alpha(url[0])) return std::nullopt;
  for (std::size_t i = 1; i < colon; ++i) {
    char c = url[i];
    if (!is_alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  UrlOrigin origin;
  origin.scheme = lower(url.substr(0, colon));
  std::string_view rest = url.substr(colon + 1);
  bool special = is_special(origin.scheme);
  if (rest.substr(0, 2) != "//" && !(special && rest.substr(0, 2) == "\\\\")) {
    // Only non-special URLs may go without an authority ("about:blank").
    if (special) return std::nullopt;
    return origin;
  }
  rest.remove_prefix(2);
  std::string_view authority = rest.substr(0, rest.find_first_of(special ? "/?#\\" : "/?#"));
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority, port;
  std::size_t port_colon = authority.rfind(':');
  if (port_colon != std::string_view::npos && authority.find(']', port_colon) == std::string_view::npos) {
    host = authority.substr(0, port_colon);
    port = authority.substr(port_colon + 1);
  }
  if (host.empty() && special && origin.scheme != "file") return std::nullopt;
  for (char c : host) {
    if (static_cast<unsigned char>(c) <= 32 || std::string_view("<>^|%").find(c) != std::string_view::npos) {
      return std::nullopt;
    }
  }
  origin.host = lower(host);
  if (!port.empty()) {
    unsigned value = 0;
    for (char c : port) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + static_cast<unsigned>(c - '0');
      if (value > 65535) return std::nullopt;
    }
    if (default_port(origin.scheme) != value) origin.port = static_cast<std::uint16_t>(value);
  }
  return origin;
}

Origin classify_origin(std::string_view origin_url, std::string_view application_url,
                       const std::vector<std::string>& custom_schemes) {
  auto remote = Origin::Remote(std::string(origin_url));
  auto origin = parse_url_origin(origin_url);
  if (!origin) return remote;
  const std::string protocol_scheme = origin->scheme == "https" ? "https" : "http";

  if (origin->scheme == protocol_scheme && origin->host == kProtocolHost) return Origin::Local();

  auto app = application_url.empty() ? std::nullopt : parse_url_origin(application_url);
  if (app && same_origin(*origin, *app)) {
    return Origin::Local();
  }

  const std::string& host = origin->host;
  if (origin->scheme == protocol_scheme && host.size() > kLocalhostSuffix.size() &&
      host.ends_with(kLocalhostSuffix)) {
    std::string_view name(host.data(), host.size() - kLocalhostSuffix.size());
    if (std::find(custom_schemes.begin(), custom_schemes.end(), name) != custom_schemes.end()) return Origin::Local();
  }
  return remote;
}

CommandAddress split_command(std::string_view command) {
  constexpr std::string_view prefix = "plugin:";
  if (!command.starts_with(prefix)) return {};
  command.remove_prefix(prefix.size());
  CommandAddress address;
  address.plugin = true;
  std::size_t bar = command.find('|');
  address.plugin_name = std::string(command.substr(0, bar));
  if (bar != std::string_view::npos) {
    std::string_view name = command.substr(bar + 1);
    address.command_name = std::string(name.substr(0, name.find('|')));
  }
  return address;
}

Expected<std::vector<ResolvedCommand>> authorize(const AccessTable* table, std::string_view command,
                                                 const Origin& origin, std::string_view window_label,
                                                 std::string_view webview_label) {
  std::vector<ResolvedCommand> grants;
  if (table) grants = table->lookup(command, origin, window_label, webview_label);
  const bool checked = command.starts_with("plugin:") || !origin.local || (table && table->app_acl);
  if (checked && command != kChannelFetchCommand && grants.empty()) {
    return fail("Command " + std::string(command) + " not allowed by ACL");
  }
  return grants;
}

}  // namespace orvel::acl
