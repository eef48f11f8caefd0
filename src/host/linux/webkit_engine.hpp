#pragma once
// The browser engine on Linux: WebKitGTK 4.1 with the shell's web-process
// extension. One web context per user-data folder (and per private mode),
// shared by the web views that use it.
#include <webkit2/webkit2.h>

#include <map>
#include <set>
#include <string>
#include <utility>

#include "host/engine.hpp"

namespace orvel::host::linux_gtk {

struct WebKitEngineOptions {
  // Folder holding the web-process extension; web views are refused when the
  // extension does not load from it and confirm itself.
  std::string extensions_dir;
  // For tests: behave as if no browser runtime were installed.
  bool runtime_missing = false;
  // How long a new web view waits for the extension's confirmation.
  int extension_timeout_ms = 20000;
};

class WebKitEngine final : public BrowserEngine {
 public:
  explicit WebKitEngine(WebKitEngineOptions options);
  ~WebKitEngine() override;

  bool runtime_available() override;
  void show_missing_runtime_dialog() override;
  Expected<std::unique_ptr<WebView>> create_webview(NativeParent parent, const WebViewSettings& settings,
                                                    WebViewHandlers handlers) override;

 private:
  struct Context {
    WebKitWebContext* context = nullptr;
    std::set<std::string> schemes;
  };
  Context& context_for(const WebViewSettings& settings);
  void register_schemes(Context& entry, const std::vector<std::string>& schemes);
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer scheme_name);

  WebKitEngineOptions options_;
  bool dialog_shown_ = false;
  std::map<std::pair<std::string, bool>, Context> contexts_;  // (folder, private) -> context
};

}  // namespace orvel::host::linux_gtk
