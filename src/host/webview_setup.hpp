#pragma once
// Everything about a new web view that can be decided before any native
// object exists: its first URL, profile folder, browser arguments and proxy,
// origin, and the answers of the app scheme.
#include <optional>
#include <string>
#include <string_view>

#include "app/config.hpp"
#include "app/window_record.hpp"
#include "bridge/http.hpp"
#include "common/expected.hpp"
#include "host/engine.hpp"

namespace orvel::host {

// The argument string when nothing replaces it.
inline constexpr std::string_view kDefaultBrowserArguments =
    "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
    "--autoplay-policy=no-user-gesture-required";

// The shell's own schemes, attached to every web view in this order.
inline constexpr std::string_view kAppScheme = "kivra";
inline constexpr std::string_view kIpcScheme = "ipc";

// The first navigation target. An absolute URL is taken as it is (a `data:`
// URL is refused); anything else is an app path resolved against `base_url`,
// where the app path `index.html` stands for the base URL itself.
Expected<std::string> resolve_webview_url(std::string_view url, std::string_view base_url);

struct BrowserEnvironment {
  std::string arguments;
  std::optional<std::string> proxy;  // "http://host:port" or "socks5://host:port"
};

// Additional arguments, when given, replace the default string whole and the
// proxy is then not applied. A proxy must be http or socks5.
Expected<BrowserEnvironment> browser_environment(const std::optional<std::string>& additional_arguments,
                                                 const std::optional<std::string>& proxy_url);

// The profile folder: the configured one, else <local data>/<identifier>;
// none when the local data folder is unknown (the engine then picks one).
std::optional<std::string> user_data_folder(const std::optional<std::string>& configured,
                                             const std::optional<std::string>& local_data_folder,
                                             std::string_view identifier);

// The origin a web view's URL gives its page, as the pseudo hosts see it.
std::string webview_origin(std::string_view url, bool https_scheme);

// The app scheme serves no assets in this shell: every request is answered
// 500 "asset not found: <path>", readable by the page's own origin.
HttpResponse app_scheme_response(const HttpRequest& request, std::string_view webview_origin);

// The engine settings of a window record's web view. Scripts are left empty
// for the caller, which owns the bridge.
Expected<WebViewSettings> prepare_webview(const app::WindowRecord& record, const app::Config& config,
                                          const std::optional<std::string>& local_data_folder);

}  // namespace orvel::host
