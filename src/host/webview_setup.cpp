/*
 * Turns a window record and the app config into engine settings before any native object exists,
 * and answers the app scheme's requests. prepare_webview runs resolve_webview_url against the
 * application URL, then browser_environment, then user_data_folder, and copies the record's flags;
 * the first failure becomes its error. webview_origin and app_scheme_response are separate
 * request-time helpers. URL parsing goes through Boost.URL, while scheme_of checks only the scheme
 * grammar by hand.
 */
#include "host/webview_setup.hpp"

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>
#include <filesystem>

namespace orvel::host {
namespace {

namespace urls = boost::urls;

// ASCII only: bytes outside A-Z, including non-ASCII ones, pass through unchanged.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The port text a proxy argument carries: empty when the URL names none or
// names the scheme's default.
std::string proxy_port(const urls::url_view& url, std::string_view scheme) {
  if (!url.has_port()) return {};
  std::string port(url.port());
  // Only http's default port is dropped; a socks5 port is kept as written.
  if (scheme == "http" && port == "80") return {};
  return port;
}

// The scheme of an absolute URL, lowercased; empty for a relative reference.
// Only the scheme's grammar is checked: the rest of an external URL is the
// engine's to judge, and engines accept more than strict URI syntax.
std::string scheme_of(std::string_view url) {
  auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  auto is_alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!is_alpha(url[0])) return {};
  for (char c : url.substr(0, colon))
    if (!is_alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return {};
  return lower(url.substr(0, colon));
}

}  // namespace

Expected<std::string> resolve_webview_url(std::string_view url, std::string_view base_url) {
  if (auto scheme = scheme_of(url); !scheme.empty()) {
    if (scheme == "data") return fail("data URLs are not supported without the `webview-data-url` feature.");
    return std::string(url);
  }
  // Exact match only; "./index.html" goes through resolution below.
  if (url == "index.html") return std::string(base_url);

  auto base = urls::parse_uri(base_url);
  if (!base) return fail("invalid application URL: " + std::string(base_url));
  auto reference = urls::parse_relative_ref(url);
  if (!reference) return fail("invalid app path: " + std::string(url));
  urls::url joined;
  if (auto resolved = urls::resolve(*base, *reference, joined); !resolved)
    return fail("invalid app path: " + std::string(url));
  return std::string(joined.buffer());
}

Expected<BrowserEnvironment> browser_environment(const std::optional<std::string>& additional_arguments,
                                                 const std::optional<std::string>& proxy_url) {
  BrowserEnvironment environment;
  if (proxy_url) {
    auto proxy = urls::parse_uri(*proxy_url);
    // A URL that fails to parse gets an empty scheme and so is rejected next; "HTTP" is lowercased
    // and accepted.
    const std::string scheme = proxy ? lower(proxy->scheme()) : std::string();
    if (scheme != "http" && scheme != "socks5") return fail("Invalid proxy url");
    // Only an http host is lowercased; a socks5 host keeps its case.
    const std::string host = scheme == "http" ? lower(proxy->encoded_host()) : std::string(proxy->encoded_host());
    environment.proxy = scheme + "://" + host + ":" + proxy_port(*proxy, scheme);
  }
  if (additional_arguments) {
    // The caller's arguments are the whole string; no proxy or autoplay flag
    // is slipped in behind them.
    environment.arguments = *additional_arguments;
    environment.proxy.reset();
    return environment;
  }
  environment.arguments = std::string(kDefaultBrowserArguments);
  if (environment.proxy) environment.arguments += " --proxy-server=" + *environment.proxy;
  return environment;
}

std::optional<std::string> user_data_folder(const std::optional<std::string>& configured,
                                             const std::optional<std::string>& local_data_folder,
                                             std::string_view identifier) {
  // A configured folder wins even when it is an empty string; only the local data folder is
  // checked for emptiness.
  if (configured) return configured;
  if (!local_data_folder || local_data_folder->empty()) return std::nullopt;
  // Example: "/home/u/.local/share" and "com.x" give "/home/u/.local/share/com.x".
  return (std::filesystem::path(*local_data_folder) / std::string(identifier)).string();
}

std::string webview_origin(std::string_view url, bool https_scheme) {
  if (scheme_of(url) == "data") return "null";
  auto parsed = urls::parse_uri(url);
  if (!parsed) return "null";
  const std::string scheme = lower(parsed->scheme());
  // No host, as in "about:blank", gives the opaque origin "null".
  if (!parsed->has_authority() || parsed->encoded_host().empty()) return "null";
  if (scheme != "http" && scheme != "https") return (https_scheme ? "https://" : "http://") + scheme + ".localhost";
  std::string origin = scheme + "://" + lower(parsed->encoded_host());
  if (parsed->has_port() && !parsed->port().empty()) origin += ":" + std::string(parsed->port());
  return origin;
}

HttpResponse app_scheme_response(const HttpRequest& request, std::string_view webview_origin) {
  std::string path;
  if (auto parsed = urls::parse_uri_reference(request.url)) {
    path = parsed->path();
  } else {
    // Engines hand over well-formed URLs; a broken one still gets an answer.
    path = request.url.substr(0, request.url.find_first_of("?#"));
    if (auto scheme_end = path.find("://"); scheme_end != std::string::npos) {
      auto path_start = path.find('/', scheme_end + 3);
      path = path_start == std::string::npos ? std::string() : path.substr(path_start);
    }
  }
  // One slash is trimmed at each end, so "/" becomes empty and maps to index.html, and
  // "/assets/app.js/" becomes "assets/app.js".
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  if (!path.empty() && path.back() == '/') path.pop_back();
  if (path.empty()) path = "index.html";

  HttpResponse response;
  response.status = 500;
  response.headers.add("Content-Type", "text/plain");
  response.headers.add("Access-Control-Allow-Origin", std::string(webview_origin));
  response.body = to_bytes("asset not found: " + path);
  return response;
}

Expected<WebViewSettings> prepare_webview(const app::WindowRecord& record, const app::Config& config,
                                          const std::optional<std::string>& local_data_folder) {
  WebViewSettings settings;
  settings.label = record.label;

  auto url = resolve_webview_url(record.url, app::application_url(config));
  if (!url) return fail(url.error());
  settings.url = std::move(*url);

  auto environment = browser_environment(record.additional_browser_args, record.proxy_url);
  if (!environment) return fail(environment.error());
  settings.browser_arguments = std::move(environment->arguments);
  settings.proxy = std::move(environment->proxy);

  settings.user_data_folder = user_data_folder(record.data_directory, local_data_folder, config.identifier);
  settings.user_agent = record.user_agent;
  settings.incognito = record.incognito;
  settings.transparent = record.transparent;
  // The colour's alpha collapses to 0 or 255 (a=128 gives 255); transparency overrides any colour
  // with all zeros, and with neither set the background keeps its default.
  if (record.background_color && !record.transparent) {
    // The engine draws the default background either opaque or not at all.
    const auto& c = *record.background_color;
    settings.background = Rgba{c.r, c.g, c.b, static_cast<std::uint8_t>(c.a == 0 ? 0 : 255)};
  } else if (record.transparent) {
    settings.background = Rgba{0, 0, 0, 0};
  }
  settings.zoom_hotkeys = record.zoom_hotkeys_enabled;
  settings.javascript_disabled = record.javascript_disabled;
  settings.general_autofill = record.general_autofill_enabled;
  settings.https_scheme = record.use_https_scheme;
  settings.drag_drop = record.drag_drop_enabled;
  settings.focus = record.focus;
  settings.visible = record.visible;
  settings.schemes = {std::string(kAppScheme), std::string(kIpcScheme)};
  return settings;
}

}  // namespace orvel::host
