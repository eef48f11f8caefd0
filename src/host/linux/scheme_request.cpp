/*
 * Translates WebKit custom-scheme requests into the portable HttpRequest and sends HttpResponse
 * values back to WebKit. read_scheme_request copies the method, a rewritten URL, the headers and
 * the body. scheme_responder wraps the request in a shared PendingAnswer: the first answer
 * finishes the request, and if the last copy of the responder is dropped unanswered, the request
 * fails with a cancellation error.
 */
#include "host/linux/scheme_request.hpp"

#include <libsoup/soup.h>

#include <memory>

namespace orvel::host::linux_gtk {

namespace {

// Reads synchronously in 16 KiB chunks until end of stream. An error (-1) also ends the loop,
// keeping what was read so far.
Bytes read_body(WebKitURISchemeRequest* request) {
  Bytes body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (stream == nullptr) return body;
  std::uint8_t chunk[16384];
  for (;;) {
    const gssize n = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, nullptr);
    if (n <= 0) break;
    body.insert(body.end(), chunk, chunk + n);
  }
  g_object_unref(stream);
  return body;
}

// Owns the request until it is answered, once.
class PendingAnswer {
 public:
  explicit PendingAnswer(WebKitURISchemeRequest* request)
      : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))) {}
  ~PendingAnswer() {
    if (request_ == nullptr) return;
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, "the shell gave no answer");
    webkit_uri_scheme_request_finish_error(request_, error);
    g_error_free(error);
    g_object_unref(request_);
  }
  PendingAnswer(const PendingAnswer&) = delete;
  PendingAnswer& operator=(const PendingAnswer&) = delete;

  // Any call after the first is a no-op.
  void answer(HttpResponse response) {
    if (request_ == nullptr) return;
    // The body moves to the heap, owned by the GBytes, whose free function deletes it once the
    // last reference goes.
    auto* body = new Bytes(std::move(response.body));
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer b) { delete static_cast<Bytes*>(b); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* reply = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(reply, static_cast<guint>(response.status), nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : response.headers.entries) {
      soup_message_headers_append(headers, name.c_str(), value.c_str());
      // The response's own content-type field alone does not reach the
      // page; it travels as a header as well.
      if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0)
        webkit_uri_scheme_response_set_content_type(reply, value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(reply, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request_, reply);
    g_object_unref(reply);
    g_object_unref(stream);
    g_bytes_unref(bytes);
    // Clearing request_ marks the request as answered, so the destructor won't fail it.
    g_object_unref(request_);
    request_ = nullptr;
  }

 private:
  WebKitURISchemeRequest* request_;
};

}  // namespace

HttpRequest read_scheme_request(WebKitURISchemeRequest* request, const std::string& scheme,
                                const std::string& pseudo_scheme) {
  HttpRequest out;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  // A null method falls back to GET.
  out.method = method != nullptr ? method : "GET";
  const char* path = webkit_uri_scheme_request_get_path(request);
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  // Keep everything after the authority (path and query) as the page sent it.
  std::string rest = path != nullptr ? path : "/";
  const std::string prefix = scheme + "://localhost";
  if (uri.rfind(prefix, 0) == 0) rest = uri.substr(prefix.size());
  if (rest.empty() || rest.front() != '/') rest.insert(rest.begin(), '/');
  out.url = pseudo_scheme + "://" + scheme + ".localhost" + rest;

  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    soup_message_headers_foreach(
        headers,
        [](const char* name, const char* value, gpointer target) {
          static_cast<Headers*>(target)->add(name, value);
        },
        &out.headers);
  }
  out.body = read_body(request);
  return out;
}

HttpResponder scheme_responder(WebKitURISchemeRequest* request) {
  // Copies of the returned responder share this one PendingAnswer.
  auto pending = std::make_shared<PendingAnswer>(request);
  return [pending](HttpResponse response) { pending->answer(std::move(response)); };
}

}  // namespace orvel::host::linux_gtk
