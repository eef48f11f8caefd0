/*
 * Turns a command's outcome into what the page receives. On the protocol path, protocol_reply
 * builds one HTTP response, which the sink hands to the responder on the main thread when there is
 * one. On the message path, message_reply chooses between an inline error callback, an inline
 * success callback, and a stored body that the page fetches through the channel data command.
 * Every script goes through Webviews::evaluate, so the replies of one web view run in the order
 * evaluate was asked.
 */
#include "bridge/replies.hpp"

#include "acl/authorize.hpp"
#include "app/shell.hpp"
#include "bridge/channel_store.hpp"
#include "bridge/scripts_text.hpp"
#include "bridge/webviews.hpp"
#include "host/main_thread.hpp"

namespace orvel::bridge {
namespace {

// Scalar replies such as 42 or "ok" fail this test, so they stay inline callback arguments
// whatever their size.
bool is_object_or_array(const std::string& text) { return !text.empty() && (text[0] == '{' || text[0] == '['); }

void send_json_over_response_channel(Shell& shell, const std::string& label, std::uint32_t id, const std::string& text,
                                     const Json& value) {
  // Up to 8191 characters, the JSON text is used as the argument unchanged. That is below the
  // 10240 parse-form threshold, so reply_argument would return it unchanged anyway. A
  // 20000-character object is instead stored, and the page fetches it by its channel data id.
  if (text.size() <= kMaxInlineJson) {
    shell.webviews->evaluate(label, callback_script(id, text));
  } else {
    std::uint32_t data = shell.channel_data->store(value);
    shell.webviews->evaluate(label, fetch_script(id, data, "response"));
  }
}

void send_bytes_over_response_channel(Shell& shell, const std::string& label, std::uint32_t id, const Bytes& bytes) {
  // Bytes up to 1023 are written as a Uint8Array literal of about four characters per byte, which
  // keeps the script near 4 KB at most.
  if (bytes.size() <= kMaxInlineBytes) {
    shell.webviews->evaluate(label, callback_script(id, array_buffer_expression(bytes)));
  } else {
    std::uint32_t data = shell.channel_data->store(bytes);
    shell.webviews->evaluate(label, fetch_script(id, data, "response"));
  }
}

}  // namespace

void add_cors_headers(Headers& headers) {
  headers.add("Access-Control-Allow-Origin", "*");
  headers.add("Access-Control-Expose-Headers", "Kivra-Response");
}

HttpResponse plain_text_response(int status, std::string_view text) {
  HttpResponse response;
  response.status = status;
  response.headers.add("Content-Type", "text/plain");
  add_cors_headers(response.headers);
  response.body = to_bytes(text);
  return response;
}

HttpResponse protocol_reply(const Outcome& outcome) {
  HttpResponse response;
  response.status = 200;
  // Access-Control-Expose-Headers names this header, which is what lets a cross-origin page read
  // it.
  response.headers.add("kivra-response", outcome.ok() ? "ok" : "error");
  if (outcome.is_bytes()) {
    response.headers.add("Content-Type", "application/octet-stream");
    response.body = outcome.bytes();
  } else {
    response.headers.add("Content-Type", "application/json");
    response.body = to_bytes(to_json_text(outcome.json()));
  }
  add_cors_headers(response.headers);
  return response;
}

MessageReplyTarget message_reply_target(const std::string& webview_label, const Invocation& invocation) {
  // The channel data command's own reply never takes the response channel. Otherwise its fetched
  // body could be stored again and need yet another fetch.
  return MessageReplyTarget{webview_label, invocation.callback, invocation.error,
                            invocation.command != acl::kChannelFetchCommand &&
                                !invocation.custom_protocol_ipc_blocked};
}

void message_reply(Shell& shell, const MessageReplyTarget& target, const Outcome& outcome) {
  const std::string& label = target.webview_label;
  // Failures always go inline to the error callback id, whatever their size, and never through the
  // response channel.
  if (!outcome.ok()) {
    shell.webviews->evaluate(label, callback_script(target.error, reply_argument(to_json_text(outcome.json()))));
    return;
  }
  if (outcome.is_bytes()) {
    if (target.response_channel_allowed) {
      send_bytes_over_response_channel(shell, label, target.callback, outcome.bytes());
    } else {
      // Without the channel, bytes travel as a JSON array text. Since that text starts with '[',
      // reply_argument turns it into a JSON.parse call once it passes 10240 characters.
      shell.webviews->evaluate(label, callback_script(target.callback, reply_argument(byte_array_text(outcome.bytes()))));
    }
    return;
  }
  std::string text = to_json_text(outcome.json());
  // Only objects and arrays may use the channel. Everything else goes inline through
  // reply_argument.
  if (target.response_channel_allowed && is_object_or_array(text)) {
    send_json_over_response_channel(shell, label, target.callback, text, outcome.json());
  } else {
    shell.webviews->evaluate(label, callback_script(target.callback, reply_argument(text)));
  }
}

void response_channel_send(Shell& shell, const std::string& webview_label, std::uint32_t callback_id,
                           const InvocationBody& body) {
  // The size rules match message_reply, but there is no object-or-array test here: a JSON scalar
  // body also goes through send_json_over_response_channel.
  if (const auto* bytes = std::get_if<Bytes>(&body)) {
    send_bytes_over_response_channel(shell, webview_label, callback_id, *bytes);
  } else {
    const Json& value = std::get<Json>(body);
    send_json_over_response_channel(shell, webview_label, callback_id, to_json_text(value), value);
  }
}

ReplySink protocol_reply_sink(Shell& shell, HttpResponder respond) {
  return [main = shell.main_thread, respond = std::move(respond)](Outcome outcome) {
    HttpResponse response = protocol_reply(outcome);
    // With no main thread, or when already on it, the answer is given at once. From any other
    // thread it is posted, so when a main thread exists the responder only ever runs there.
    if (!main || main->is_current()) {
      respond(std::move(response));
    } else {
      main->post([respond, response = std::move(response)]() mutable { respond(std::move(response)); });
    }
  };
}

ReplySink message_reply_sink(Shell& shell, std::string webview_label, const Invocation& invocation) {
  // The shell is captured by reference, so it must outlive every call of the sink. The target is
  // copied, so the invocation does not need to.
  return [&shell, target = message_reply_target(webview_label, invocation)](Outcome outcome) {
    message_reply(shell, target, outcome);
  };
}

}  // namespace orvel::bridge
