#pragma once
// The shell's own record of its windows and the web views inside them: the
// window system keeps the native windows, this table owns the web views and
// the per-window event state. Main thread only.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell.hpp"
#include "app/window_record.hpp"
#include "common/expected.hpp"
#include "host/engine.hpp"

namespace orvel::events {
class WindowEvents;
}
namespace orvel::bridge {
class IpcEndpoint;
}

namespace orvel::app {

class WindowTable {
 public:
  WindowTable();
  ~WindowTable();

  struct WebViewEntry {
    std::string window_label;
    std::unique_ptr<host::WebView> view;
    std::shared_ptr<bridge::IpcEndpoint> endpoint;
  };

  host::WebView* webview(std::string_view label) const;
  std::vector<std::string> webviews_in(std::string_view window_label) const;
  // The window's event state; null for an unknown window or a shell without an event bus.
  events::WindowEvents* window_events(std::string_view window_label) const;

  void add_window(std::string label, std::unique_ptr<events::WindowEvents> events);
  void add_webview(std::string label, WebViewEntry entry);
  // Drops the web view (its engine object goes with it).
  void remove_webview(std::string_view label);
  // Drops the window and every web view it hosts.
  void remove_window(std::string_view label);

 private:
  std::map<std::string, std::unique_ptr<events::WindowEvents>, std::less<>> windows_;
  std::map<std::string, WebViewEntry, std::less<>> webviews_;
};

// Creates one window of a record with its web view: the native window through
// the window system, the web view through the engine with the bridge scripts
// and the shell's schemes and handlers, both registered with the shell.
Expected<void> create_window(Shell& shell, const WindowRecord& record);

}  // namespace orvel::app
