/*
 * Turns a request's origin URL into a local or remote Origin and gates each command through the
 * access table. classify_origin compares the parsed origin with the protocol host, the application
 * URL's origin and the .localhost hosts of custom schemes. authorize then looks the command up and
 * refuses it when the check applies and nothing is granted. split_command only takes a command
 * address apart and never consults the table.
 */
#include "acl/authorize.hpp"

#include <algorithm>

#include "common/url.hpp"

namespace orvel::acl {
namespace {

constexpr std::string_view kProtocolHost = "kivra.localhost";
constexpr std::string_view kLocalhostSuffix = ".localhost";

bool same_origin(const UrlOrigin& a, const UrlOrigin& b) {
  return a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

}  // namespace

std::optional<UrlOrigin> parse_url_origin(std::string_view url) {
  auto parsed = Url::parse(url);
  if (!parsed) return std::nullopt;
  // The parser already lower-cases the host and drops a default port.
  return UrlOrigin{parsed->scheme(), parsed->hostname(), parsed->port_number()};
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
  // The channel fetch command passes even with no grant, and then returns an empty list.
  if (checked && command != kChannelFetchCommand && grants.empty()) {
    return fail("Command " + std::string(command) + " not allowed by ACL");
  }
  return grants;
}

}  // namespace orvel::acl
