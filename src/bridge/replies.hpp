#pragma once
// How a command's outcome travels back: as the HTTP answer of the protocol
// path, or as scripts evaluated in the page on the message path.
#include <cstdint>
#include <string>

#include "bridge/http.hpp"
#include "bridge/invocation.hpp"

namespace orvel {
struct Shell;
}

namespace orvel::bridge {

// The CORS headers every answer of the ipc protocol carries.
void add_cors_headers(Headers& headers);
HttpResponse plain_text_response(int status, std::string_view text);

// Status 200 both ways; `kivra-response` tells success from failure.
HttpResponse protocol_reply(const Outcome& outcome);

// What a message-path reply needs to know of its invocation.
struct MessageReplyTarget {
  std::string webview_label;
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  // False for the channel data command and when the page said its protocol
  // path is blocked: replies are then always evaluated callback scripts.
  bool response_channel_allowed = false;
};
MessageReplyTarget message_reply_target(const std::string& webview_label, const Invocation& invocation);

// Evaluates the reply of a message-path invocation in the web view.
void message_reply(Shell& shell, const MessageReplyTarget& target, const Outcome& outcome);

// Sends one body over the response channel of a success callback id.
void response_channel_send(Shell& shell, const std::string& webview_label, std::uint32_t callback_id,
                           const InvocationBody& body);

// The reply sinks of both paths. They may be called from any thread; the
// protocol answer is given on the main thread.
ReplySink protocol_reply_sink(Shell& shell, HttpResponder respond);
ReplySink message_reply_sink(Shell& shell, std::string webview_label, const Invocation& invocation);

}  // namespace orvel::bridge
