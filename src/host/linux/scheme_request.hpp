#pragma once
// A request to one of the shell's schemes, as the portable layer sees it,
// and its answer back to WebKit.
#include <webkit2/webkit2.h>

#include <string>

#include "bridge/http.hpp"

namespace orvel::host::linux_gtk {

// `pseudo_scheme` is "http" or "https": the form the page used, which the
// request's URL takes back ("ipc://localhost/x" -> "http://ipc.localhost/x").
HttpRequest read_scheme_request(WebKitURISchemeRequest* request, const std::string& scheme,
                                const std::string& pseudo_scheme);

// A responder that answers `request` once; dropped unanswered, it fails the
// request so the page's fetch ends instead of hanging.
HttpResponder scheme_responder(WebKitURISchemeRequest* request);

}  // namespace orvel::host::linux_gtk
