/*
 * Receives both IPC transports for one web view. Protocol requests answer CORS preflights, refuse
 * methods other than POST, check that the web view is still registered, and then parse headers and
 * body into an invocation. Posted messages are parsed from their JSON text. Both paths end in
 * accept_invocation with a sink suited to the transport. A parse failure becomes a 500 text
 * response or a console error in the page.
 */
#include "bridge/ipc_endpoint.hpp"

#include "app/shell.hpp"
#include "bridge/acceptance.hpp"
#include "bridge/message_request.hpp"
#include "bridge/protocol_request.hpp"
#include "bridge/replies.hpp"
#include "bridge/webviews.hpp"

namespace orvel::bridge {

void IpcEndpoint::handle_protocol(HttpRequest request, HttpResponder respond) {
  // A preflight gets the default 200 status with an empty body, allows any request header and
  // carries the shared CORS headers.
  if (request.method == "OPTIONS") {
    HttpResponse response;
    response.headers.add("Access-Control-Allow-Headers", "*");
    add_cors_headers(response.headers);
    respond(std::move(response));
    return;
  }
  if (request.method != "POST") {
    respond(plain_text_response(405, "only POST and OPTIONS are allowed"));
    return;
  }
  // Checked before parsing, so a request from a web view that is no longer registered is neither
  // authorized nor run.
  if (!shell_.webviews || !shell_.webviews->contains(label_)) {
    respond(plain_text_response(500, "failed to acquire webview reference"));
    return;
  }
  auto invocation = parse_protocol_request(std::move(request));
  if (!invocation) {
    respond(plain_text_response(500, invocation.error()));
    return;
  }
  accept_invocation(shell_, label_, std::move(*invocation), protocol_reply_sink(shell_, std::move(respond)));
}

void IpcEndpoint::handle_message(const std::string& text, const std::string& url) {
  auto invocation = parse_message(text, url);
  if (!invocation) {
    // An unparsed message has no callback to answer, so its error is logged in the page as a
    // quoted string literal.
    shell_.webviews->evaluate(label_, "console.error(" + json_string_literal(invocation.error()) + ")");
    return;
  }
  // Built from the invocation before it is moved into accept_invocation.
  auto reply = message_reply_sink(shell_, label_, *invocation);
  accept_invocation(shell_, label_, std::move(*invocation), std::move(reply));
}

}  // namespace orvel::bridge
