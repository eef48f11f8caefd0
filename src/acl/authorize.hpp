#pragma once
// The access check every invocation passes before any command code runs:
// where the request comes from, and whether its command is granted there.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "acl/access_table.hpp"
#include "common/expected.hpp"

namespace orvel::acl {

// The pieces of an absolute URL that origin rules compare. Scheme and host are
// lower case; a default port (80 for http, 443 for https, ...) is dropped.
struct UrlOrigin {
  std::string scheme;
  std::string host;
  std::optional<std::uint16_t> port;
};
// Fails when the text is not an absolute URL.
std::optional<UrlOrigin> parse_url_origin(std::string_view url);

// Local when the origin is the shell's own protocol host (kivra.localhost on
// http or https), the application URL's scheme, host and port, or the
// <scheme>.localhost host of a registered custom scheme; remote otherwise.
Origin classify_origin(std::string_view origin_url, std::string_view application_url,
                       const std::vector<std::string>& custom_schemes = {});

// plugin:<plugin>|<command>; anything after a second '|' is ignored here but
// stays part of the address the table is searched with.
struct CommandAddress {
  bool plugin = false;
  std::string plugin_name;
  std::string command_name;
};
CommandAddress split_command(std::string_view command);

// The data command of channels, exempt from the access check.
inline constexpr std::string_view kChannelFetchCommand = "plugin:__KIVRA_CHANNEL__|fetch";

// The granted entries, or the refusal "Command <command> not allowed by ACL".
// An application command from a local page passes unchecked unless the table
// says app commands are under the ACL. A null table grants nothing.
Expected<std::vector<ResolvedCommand>> authorize(const AccessTable* table, std::string_view command,
                                                 const Origin& origin, std::string_view window_label,
                                                 std::string_view webview_label);

}  // namespace orvel::acl
