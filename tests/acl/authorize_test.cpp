// Origin classification, the split of command addresses, and the decision
// of the access check, on small tables built for the purpose.
#include "acl/authorize.hpp"

#include <gtest/gtest.h>

namespace orvel::acl {
namespace {

// Each row's origin is checked against an application URL. The kivra.localhost pseudo host is
// local on http or https, at any port and in any case, and the application URL's origin is local
// including its default port; lookalikes such as a longer host, another port or scheme, or
// about:blank are not.
TEST(ClassifyOriginTest, LocalRules) {
  struct Row {
    const char* origin;
    const char* application_url;
    bool local;
  };
  const Row rows[] = {
      {"http://kivra.localhost", "https://app.orvel.test/", true},
      {"https://kivra.localhost:8443/any/path", "https://app.orvel.test/", true},
      {"http://KIVRA.localhost", "https://app.orvel.test/", true},
      {"ftp://kivra.localhost", "https://app.orvel.test/", false},
      {"http://kivra.localhost.evil.test", "https://app.orvel.test/", false},
      {"https://app.orvel.test", "https://app.orvel.test/", true},
      {"https://app.orvel.test:443/x?y#z", "https://app.orvel.test/", true},
      {"https://app.orvel.test:8443", "https://app.orvel.test/", false},
      {"http://app.orvel.test", "https://app.orvel.test/", false},
      {"http://localhost:3000/any/path?q=1#x", "http://localhost:3000/", true},
      {"http://localhost:3000", "http://localhost:3000/", true},
      {"http://localhost:3001", "http://localhost:3000/", false},
      {"https://localhost:3000", "http://localhost:3000/", false},
      {"http://localhost:80", "http://localhost/", true},
      {"http://other.localhost", "http://localhost:3000/", false},
      {"about:blank", "http://localhost:3000/", false},
      {"not a url", "", false},
      {"http://kivra.localhost", "", true},
  };
  for (const auto& row : rows) {
    // The two-argument form is used here; custom schemes are added below.
    Origin origin = classify_origin(row.origin, row.application_url);
    EXPECT_EQ(origin.local, row.local) << row.origin << " against " << row.application_url;
    // A remote origin carries the input string unchanged, path and query included.
    if (!origin.local) {
      EXPECT_EQ(origin.url, row.origin);
    }
  }
  // A registered custom scheme's host is local on the protocol scheme only.
  EXPECT_TRUE(classify_origin("http://myapp.localhost", "", {"myapp"}).local);
  // Any port is accepted on the custom host, but only under http or https.
  EXPECT_TRUE(classify_origin("https://myapp.localhost:9", "", {"myapp"}).local);
  EXPECT_FALSE(classify_origin("ws://myapp.localhost", "", {"myapp"}).local);
  EXPECT_FALSE(classify_origin("http://other.localhost", "", {"myapp"}).local);
}

TEST(ParseUrlOriginTest, AbsoluteUrlsOnly) {
  // Rejected: no scheme, a scheme starting with a digit, an empty or spaced host, a port above
  // 65535 and a non-numeric port.
  for (const char* bad : {"null", "", "/path", "1http://x", "http://", "http://a b", "http://x:99999",
                          "http://x:8a"}) {
    EXPECT_FALSE(parse_url_origin(bad)) << bad;
  }
  // Scheme and host are lowercased, the user info is dropped, and 443 is the https default, so no
  // port is kept.
  auto origin = parse_url_origin("HTTPS://User@Example.COM:443/p");
  ASSERT_TRUE(origin);
  EXPECT_EQ(origin->scheme, "https");
  EXPECT_EQ(origin->host, "example.com");
  EXPECT_FALSE(origin->port);
  // IPv6 hosts keep their brackets, and an explicit port is parsed.
  EXPECT_EQ(parse_url_origin("http://[::1]:8080")->port, 8080);
  EXPECT_EQ(parse_url_origin("http://[::1]")->host, "[::1]");
}

TEST(SplitCommandTest, PluginAddresses) {
  struct Row {
    const char* command;
    bool plugin;
    const char* plugin_name;
    const char* command_name;
  };
  // The "plugin:" prefix is case-sensitive; a missing bar leaves the command empty, and anything
  // after a second bar is dropped.
  const Row rows[] = {
      {"plugin:window|title", true, "window", "title"},
      {"plugin:window", true, "window", ""},
      {"plugin:window|title|x", true, "window", "title"},
      {"plugin:|", true, "", ""},
      {"greet", false, "", ""},
      {"Plugin:window|title", false, "", ""},
  };
  for (const auto& row : rows) {
    auto address = split_command(row.command);
    EXPECT_EQ(address.plugin, row.plugin) << row.command;
    EXPECT_EQ(address.plugin_name, row.plugin_name) << row.command;
    EXPECT_EQ(address.command_name, row.command_name) << row.command;
  }
}

// The compile result is dereferenced, so the pattern must be valid.
std::shared_ptr<const Glob> glob(const char* pattern) { return std::make_shared<Glob>(*Glob::compile(pattern)); }

// Adds an entry for local pages in the window labelled "main" only.
void grant(AccessTable& table, const std::string& command) {
  ResolvedCommand entry;
  entry.local = true;
  entry.windows = {glob("main")};
  table.allowed[command].push_back(entry);
}

TEST(AuthorizeTest, Decision) {
  AccessTable table;
  grant(table, "plugin:window|title");
  const Origin local = Origin::Local(), remote = Origin::Remote("https://elsewhere.test");
  EXPECT_TRUE(authorize(&table, "plugin:window|title", local, "main", "main"));
  // The fourth argument is matched against the window glob, so "other" is refused even with "main"
  // as the fifth.
  EXPECT_EQ(authorize(&table, "plugin:window|title", local, "other", "main").error(),
            "Command plugin:window|title not allowed by ACL");
  EXPECT_EQ(authorize(&table, "plugin:window|title", remote, "main", "main").error(),
            "Command plugin:window|title not allowed by ACL");
  // The channel data command passes whatever the table says.
  EXPECT_TRUE(authorize(&table, kChannelFetchCommand, remote, "x", "y"));
  EXPECT_TRUE(authorize(nullptr, kChannelFetchCommand, remote, "x", "y"));
  // Application commands: unchecked from local pages unless the app-ACL flag is set.
  EXPECT_TRUE(authorize(&table, "greet", local, "main", "main"));
  EXPECT_FALSE(authorize(&table, "greet", remote, "main", "main"));
  // With app_acl set, application commands need a table entry just as plugin commands do.
  table.app_acl = true;
  EXPECT_EQ(authorize(&table, "greet", local, "main", "main").error(), "Command greet not allowed by ACL");
  // Without a table, plugin commands are refused.
  EXPECT_FALSE(authorize(nullptr, "plugin:window|title", local, "main", "main"));
}

}  // namespace
}  // namespace orvel::acl
