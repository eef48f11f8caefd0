/*
 * Checks the helpers that turn window and application configuration into web view settings. They
 * resolve page URLs against a base, build the browser arguments and proxy, pick a user data folder
 * and compute a page origin. They also answer requests on the app scheme, and prepare_webview
 * combines these for one window record. Each helper returns either a value or an error text, and
 * the tests pin both the exact strings and the exact messages.
 */
#include "host/webview_setup.hpp"

#include <gtest/gtest.h>

#include <string>

namespace orvel::host {
namespace {

// Copies the response body bytes into a string for comparison.
std::string body_text(const HttpResponse& response) { return std::string(response.body.begin(), response.body.end()); }

TEST(WebviewUrl, AppPathsResolveAgainstTheBaseAndAbsoluteUrlsStay) {
  struct Case {
    const char* url;
    const char* base;
    const char* expected;
  };
  // index.html maps to the bare base; other relative paths resolve like browser links, including
  // ../ and a leading slash; URLs with their own scheme come back unchanged.
  const Case cases[] = {
      {"index.html", "https://app.orvel.example/", "https://app.orvel.example/"},
      {"index.html", "http://localhost:3000/", "http://localhost:3000/"},
      {"settings.html", "https://app.orvel.example/", "https://app.orvel.example/settings.html"},
      {"a/b.html?x=1#top", "http://localhost:3000/", "http://localhost:3000/a/b.html?x=1#top"},
      {"../up.html", "https://app.orvel.example/deep/", "https://app.orvel.example/up.html"},
      {"/root.html", "https://app.orvel.example/deep/", "https://app.orvel.example/root.html"},
      {"https://elsewhere.example/page", "https://app.orvel.example/", "https://elsewhere.example/page"},
      {"kivra://localhost/a", "https://app.orvel.example/", "kivra://localhost/a"},
      {"about:blank", "https://app.orvel.example/", "about:blank"},
  };
  for (const auto& c : cases) {
    auto url = resolve_webview_url(c.url, c.base);
    ASSERT_TRUE(url.ok()) << c.url << ": " << url.error();
    EXPECT_EQ(*url, c.expected) << c.url;
  }
}

TEST(WebviewUrl, DataUrlsAreRefused) {
  // The scheme check ignores case, so DATA: is refused just like data:.
  for (const char* url : {"data:text/html,<p>hi</p>", "DATA:text/plain,x"}) {
    auto resolved = resolve_webview_url(url, "https://app.orvel.example/");
    ASSERT_FALSE(resolved.ok()) << url;
    EXPECT_EQ(resolved.error(), "data URLs are not supported without the `webview-data-url` feature.");
  }
}

TEST(BrowserEnvironment, DefaultStringAndProxyArguments) {
  struct Case {
    std::optional<std::string> proxy;
    std::string arguments;
    std::optional<std::string> applied_proxy;
  };
  const std::string base(kDefaultBrowserArguments);
  // The proxy is appended as --proxy-server; without a port it ends in a bare colon, and port 80
  // with a trailing slash also ends as host plus colon.
  const Case cases[] = {
      {std::nullopt, base, std::nullopt},
      {"http://proxy.local:8080", base + " --proxy-server=http://proxy.local:8080", "http://proxy.local:8080"},
      {"http://proxy.local", base + " --proxy-server=http://proxy.local:", "http://proxy.local:"},
      {"http://proxy.local:80/", base + " --proxy-server=http://proxy.local:", "http://proxy.local:"},
      {"socks5://127.0.0.1:1080", base + " --proxy-server=socks5://127.0.0.1:1080", "socks5://127.0.0.1:1080"},
  };
  for (const auto& c : cases) {
    auto environment = browser_environment(std::nullopt, c.proxy);
    ASSERT_TRUE(environment.ok()) << c.proxy.value_or("none");
    EXPECT_EQ(environment->arguments, c.arguments);
    EXPECT_EQ(environment->proxy, c.applied_proxy);
  }
  // kDefaultBrowserArguments disables three browser features and allows autoplay without a user
  // gesture.
  EXPECT_EQ(base,
            "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
            "--autoplay-policy=no-user-gesture-required");
}

TEST(BrowserEnvironment, AdditionalArgumentsReplaceEverythingAndProxySchemesAreChecked) {
  // Given extra arguments, the default string and the proxy flag are both dropped, and no proxy is
  // reported.
  auto replaced = browser_environment("--lang=pt-BR", "http://proxy.local:8080");
  ASSERT_TRUE(replaced.ok());
  EXPECT_EQ(replaced->arguments, "--lang=pt-BR");
  EXPECT_FALSE(replaced->proxy);

  // https, ftp, socks4 and text that is no URL all fail with the same message.
  for (const char* bad : {"https://proxy.local:8443", "ftp://proxy.local", "not a url", "socks4://h:1"}) {
    auto environment = browser_environment(std::nullopt, std::string(bad));
    ASSERT_FALSE(environment.ok()) << bad;
    EXPECT_EQ(environment.error(), "Invalid proxy url");
  }
  // A bad proxy fails the web view even when it would not be applied.
  EXPECT_FALSE(browser_environment("--x", std::string("https://p:1")).ok());
}

TEST(UserDataFolder, ConfiguredThenLocalDataThenNone) {
  // An explicit folder wins; otherwise the identifier is joined under the local data directory; an
  // absent or empty local data directory gives no folder.
  EXPECT_EQ(user_data_folder(std::string("/custom"), std::string("/home/u/.local/share"), "app.orvel.desktop"),
            "/custom");
  EXPECT_EQ(user_data_folder(std::nullopt, std::string("/home/u/.local/share"), "app.orvel.desktop"),
            "/home/u/.local/share/app.orvel.desktop");
  EXPECT_EQ(user_data_folder(std::nullopt, std::nullopt, "app.orvel.desktop"), std::nullopt);
  EXPECT_EQ(user_data_folder(std::nullopt, std::string(), "app.orvel.desktop"), std::nullopt);
}

TEST(WebviewOrigin, SchemeHostAndNamedPort) {
  struct Case {
    const char* url;
    bool https;
    const char* origin;
  };
  // Hosts are lowercased, and an explicit port is kept even when it is 443. The kivra scheme maps
  // to host kivra.localhost over http or https, chosen by the flag. Data, about and file URLs get
  // the origin null.
  const Case cases[] = {
      {"http://localhost:3000/", false, "http://localhost:3000"},
      {"https://App.Orvel.example/path?q", false, "https://app.orvel.example"},
      {"https://app.orvel.example:443/", false, "https://app.orvel.example:443"},
      {"kivra://localhost/index.html", false, "http://kivra.localhost"},
      {"kivra://localhost/index.html", true, "https://kivra.localhost"},
      {"data:text/html,hi", false, "null"},
      {"about:blank", false, "null"},
      {"file:///tmp/x.html", false, "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(webview_origin(c.url, c.https), c.origin) << c.url;
}

TEST(AppScheme, EveryRequestIsAnAssetNotFoundReadableByTheOrigin) {
  struct Case {
    const char* url;
    const char* body;
  };
  // The asset path is the URL path without query or fragment, percent-decoded and stripped of
  // leading and trailing slashes, and an empty path means index.html; every request gets status
  // 500.
  const Case cases[] = {
      {"http://kivra.localhost/", "asset not found: index.html"},
      {"http://kivra.localhost", "asset not found: index.html"},
      {"kivra://localhost/", "asset not found: index.html"},
      {"http://kivra.localhost/app/main.js?v=2#x", "asset not found: app/main.js"},
      {"http://kivra.localhost/docs/", "asset not found: docs"},
      {"http://kivra.localhost/a%20b.css", "asset not found: a b.css"},
  };
  for (const auto& c : cases) {
    HttpRequest request{"GET", c.url, {}, {}};
    auto response = app_scheme_response(request, "http://localhost:3000");
    EXPECT_EQ(response.status, 500) << c.url;
    EXPECT_EQ(body_text(response), c.body) << c.url;
    // Header lookup ignores case: content-type finds the Content-Type header.
    ASSERT_NE(response.headers.find("content-type"), nullptr);
    EXPECT_EQ(*response.headers.find("Content-Type"), "text/plain");
    ASSERT_NE(response.headers.find("Access-Control-Allow-Origin"), nullptr);
    // The allow-origin value is the second argument passed to app_scheme_response.
    EXPECT_EQ(*response.headers.find("Access-Control-Allow-Origin"), "http://localhost:3000");
  }
}

TEST(PrepareWebview, MainWindowRecordGivesTheShellSettings) {
  app::Config config;
  config.identifier = "app.orvel.desktop";
  config.dev_url = "http://localhost:3000/";
  config.frontend_url = "https://app.orvel.example/";
  app::WindowRecord record;
  // Alpha 128 is neither zero nor full.
  record.background_color = app::Color{14, 11, 20, 128};

  // The third argument acts as the local data directory, so the folder becomes
  // /data/app.orvel.desktop.
  auto settings = prepare_webview(record, config, std::string("/data"));
  ASSERT_TRUE(settings.ok()) << settings.error();
  EXPECT_EQ(settings->label, "main");
  // With the record's default URL, the web view opens app::application_url(config).
  EXPECT_EQ(settings->url, app::application_url(config));
  EXPECT_EQ(settings->user_data_folder, "/data/app.orvel.desktop");
  EXPECT_EQ(settings->browser_arguments, kDefaultBrowserArguments);
  ASSERT_TRUE(settings->background);
  EXPECT_EQ(settings->background->a, 255);  // half alpha is drawn opaque
  EXPECT_EQ(settings->schemes, (std::vector<std::string>{"kivra", "ipc"}));

  record.background_color = app::Color{14, 11, 20, 0};
  // Alpha zero is kept, so a fully transparent background stays transparent.
  EXPECT_EQ(prepare_webview(record, config, std::nullopt)->background->a, 0);

  record.url = "data:text/html,x";
  // A data URL on the record makes preparation fail.
  EXPECT_FALSE(prepare_webview(record, config, std::nullopt).ok());
  record.url = "index.html";
  record.proxy_url = "https://p:1";
  // A refused proxy fails the whole preparation with the proxy message.
  auto bad_proxy = prepare_webview(record, config, std::nullopt);
  ASSERT_FALSE(bad_proxy.ok());
  EXPECT_EQ(bad_proxy.error(), "Invalid proxy url");
}

}  // namespace
}  // namespace orvel::host
