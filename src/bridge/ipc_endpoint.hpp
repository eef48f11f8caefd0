#pragma once
// The shell's end of the IPC transport for one web view: the `ipc` protocol
// handler and the posted-message handler, bound to the web view's label.
// Both are called on the main thread by the engine layer.
#include <string>

#include "bridge/http.hpp"

namespace orvel {
struct Shell;
}

namespace orvel::bridge {

class IpcEndpoint {
 public:
  IpcEndpoint(Shell& shell, std::string webview_label) : shell_(shell), label_(std::move(webview_label)) {}

  // A request to ipc.localhost. Answered once, or never when its invoke key
  // is wrong.
  void handle_protocol(HttpRequest request, HttpResponder respond);
  // Text posted by window.ipc.postMessage, with the posting document's URL.
  void handle_message(const std::string& text, const std::string& url);

  const std::string& webview_label() const { return label_; }

 private:
  Shell& shell_;
  std::string label_;
};

}  // namespace orvel::bridge
