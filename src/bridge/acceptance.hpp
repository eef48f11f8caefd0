#pragma once
// What both transports share once an invocation is read: the invoke-key
// check, authorization, and dispatch to a command set.
#include <iosfwd>
#include <string>

#include "bridge/invocation.hpp"

namespace orvel {
struct Shell;
}

namespace orvel::bridge {

// Checks the key (a mismatch is reported on standard error and answered
// never), then authorizes and dispatches; the reply goes to `reply` exactly
// once otherwise. Runs on the main thread.
void accept_invocation(Shell& shell, const std::string& webview_label, Invocation invocation, ReplySink reply);

// Where the key-mismatch notice is written; standard error unless a test
// redirects it.
void set_diagnostics_stream(std::ostream* stream);

}  // namespace orvel::bridge
