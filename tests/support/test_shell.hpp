#pragma once
// A shell wired to the engine double and a manual main thread, with web views
// whose IPC goes through the real endpoints. Tests act as the page:
//
//   TestShell t;                                   // web view "main" in window "main"
//   auto answer = t.invoke("plugin:app|version");  // POST from http://kivra.localhost
//   t.pump();                                      // run what was queued to the main thread
//   answer->body_text(); t.scripts("main");
#include <map>
#include <memory>
#include <string>

#include "app/shell.hpp"
#include "bridge/ipc_endpoint.hpp"
#include "bridge/webviews.hpp"
#include "commands/registry.hpp"
#include "support/engine_double.hpp"
#include "support/manual_main_thread.hpp"

namespace orvel::testing {

inline constexpr const char* kTestInvokeKey = "0123456789abcdefghij";
inline constexpr const char* kLocalOrigin = "http://kivra.localhost";

class TestShell {
 public:
  // `table` may be null: then nothing is granted (the channel fetch and local
  // application commands still pass).
  explicit TestShell(std::shared_ptr<const acl::AccessTable> table = nullptr) {
    shell.main_thread = &main_thread;
    shell.engine = &engine;
    shell.invoke_key = kTestInvokeKey;
    shell.context.config.product_name = "Orvel";
    shell.context.config.version = "0.1.0";
    shell.context.config.dev_url = "http://localhost:3000/";
    shell.context.config.frontend_url = "https://app.orvel.test/";
    shell.context.access_table = std::move(table);
    open_webview("main", "main");
  }

  ~TestShell() {
    for (auto& [label, view] : views) shell.webviews->remove(label);
  }

  // Creates a web view through the engine, with its IPC endpoint attached.
  void open_webview(const std::string& label, const std::string& window_label) {
    host::WebViewSettings settings;
    settings.label = label;
    auto endpoint = std::make_shared<bridge::IpcEndpoint>(shell, label);
    host::WebViewHandlers handlers;
    handlers.on_scheme_request = [endpoint](const std::string& scheme, HttpRequest request, HttpResponder respond) {
      if (scheme == "ipc") endpoint->handle_protocol(std::move(request), std::move(respond));
    };
    handlers.on_message = [endpoint](const std::string& text, const std::string& url) {
      endpoint->handle_message(text, url);
    };
    auto view = engine.create_webview({}, settings, std::move(handlers));
    auto record = engine.webviews.at(label);
    shell.webviews->add(label, window_label, [record](const std::string& script) { record->scripts.push_back(script); });
    views[label] = std::move(*view);
  }

  // Drops a web view from the shell (its endpoint then answers "failed to
  // acquire webview reference").
  void close_webview(const std::string& label) {
    shell.webviews->remove(label);
    views.erase(label);
  }

  // The POST the invoke script sends for `command` with a JSON body.
  static HttpRequest ipc_request(const std::string& command, const std::string& json_body = "{}",
                                 const std::string& origin = kLocalOrigin, std::uint32_t callback = 1,
                                 std::uint32_t error = 2) {
    HttpRequest request;
    request.method = "POST";
    request.url = "http://ipc.localhost/" + encode_uri_component(command);
    request.headers.add("Content-Type", "application/json");
    request.headers.add("Kivra-Callback", std::to_string(callback));
    request.headers.add("Kivra-Error", std::to_string(error));
    request.headers.add("Kivra-Invoke-Key", kTestInvokeKey);
    request.headers.add("Origin", origin);
    request.body = to_bytes(json_body);
    return request;
  }

  // The message the invoke script posts when the protocol path has failed.
  static std::string ipc_message(const std::string& command, const Json& payload = Json::object(),
                                 bool protocol_blocked = true, std::uint32_t callback = 1, std::uint32_t error = 2) {
    Json message = {{"cmd", command},
                    {"callback", callback},
                    {"error", error},
                    {"payload", payload},
                    {"options", {{"customProtocolIpcBlocked", protocol_blocked}}},
                    {"__KIVRA_INVOKE_KEY__", kTestInvokeKey}};
    return message.dump();
  }

  std::shared_ptr<CapturedAnswer> send(HttpRequest request, const std::string& label = "main") {
    return engine.request(label, std::move(request));
  }
  std::shared_ptr<CapturedAnswer> invoke(const std::string& command, const std::string& json_body = "{}",
                                         const std::string& origin = kLocalOrigin) {
    return send(ipc_request(command, json_body, origin));
  }
  void post(const std::string& text, const std::string& url = std::string(kLocalOrigin) + "/",
            const std::string& label = "main") {
    engine.post_message(label, text, url);
  }

  int pump() { return main_thread.pump(); }
  template <class Pred>
  bool pump_until(Pred done) {
    return main_thread.pump_until(done);
  }
  std::vector<std::string>& scripts(const std::string& label = "main") { return engine.webview(label).scripts; }

  static std::string encode_uri_component(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
      if (std::isalnum(c) || std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos) {
        out += static_cast<char>(c);
      } else {
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
      }
    }
    return out;
  }

  ManualMainThread main_thread;
  EngineDouble engine;
  Shell shell;
  std::map<std::string, std::unique_ptr<host::WebView>> views;
};

}  // namespace orvel::testing
