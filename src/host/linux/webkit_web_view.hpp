#pragma once
// One WebKitWebView behind the WebView interface, with the page-facing
// handlers of the shell wired to its signals.
#include <webkit2/webkit2.h>

#include <string>

#include "host/engine.hpp"

namespace orvel::host::linux_gtk {

class WebKitWebViewHost final : public WebView {
 public:
  // Takes a reference to `view`; the web view is in its parent already.
  WebKitWebViewHost(WebKitWebView* view, const WebViewSettings& settings, WebViewHandlers handlers);
  ~WebKitWebViewHost() override;

  // The host of a WebKit view, for the scheme handlers; null for a view
  // the shell did not make (or one already gone).
  static WebKitWebViewHost* of(WebKitWebView* view);

  WebKitWebView* view() const { return view_; }
  const WebViewSettings& settings() const { return settings_; }
  const WebViewHandlers& handlers() const { return handlers_; }
  // The extension confirmed itself in this view's web process and the
  // blank start page has loaded.
  bool started() const { return extension_ready_ && blank_loaded_; }
  // From now on navigations and page loads reach the handlers; the blank
  // start page stays the engine's own business.
  void start_reporting() { reporting_ = true; }
  // The URL with a shell scheme turned into its pseudo host.
  std::string pseudo_host_url(const std::string& url) const;

  void evaluate_script(const std::string& script) override;
  void navigate(const std::string& url) override;
  Bounds bounds() const override;
  void focus() override;

 private:
  static gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer self);
  static void on_close(WebKitWebView*, gpointer self);
  static gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer self);
  static gboolean on_scroll(GtkWidget*, GdkEventScroll* event, gpointer self);

  WebKitWebView* view_;
  WebViewSettings settings_;
  WebViewHandlers handlers_;
  bool extension_ready_ = false;
  bool blank_loaded_ = false;
  bool reporting_ = false;
};

}  // namespace orvel::host::linux_gtk
