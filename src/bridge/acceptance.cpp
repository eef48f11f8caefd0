/*
 * Takes an invocation that a transport has already parsed and drops it, with no reply, when its
 * invoke key differs from the shell's. Otherwise it classifies the origin, authorizes the command
 * for the calling window and web view against the access table, and routes it to the plugin's
 * command set. Sync commands, and any command when the shell has no worker pool, run inline. Other
 * commands run on the pool, and the reply sink travels with them.
 */
#include "bridge/acceptance.hpp"

#include <iostream>
#include <memory>

#include "acl/authorize.hpp"
#include "app/config.hpp"
#include "app/shell.hpp"
#include "bridge/webviews.hpp"
#include "bridge/worker_pool.hpp"
#include "commands/registry.hpp"

namespace orvel::bridge {
namespace {

// Never null: set_diagnostics_stream turns a null argument back into standard error.
std::ostream* diagnostics = &std::cerr;

void dispatch(Shell& shell, commands::Caller caller, Invocation invocation, ReplySink reply) {
  auto address = acl::split_command(invocation.command);
  if (!address.plugin) {
    // This application registers no commands of its own.
    reply(fail("Command " + invocation.command + " not found"));
    return;
  }
  // A shell without command sets behaves as if no plugin matched the name.
  const commands::CommandSet* set = shell.command_sets ? shell.command_sets->find(address.plugin_name) : nullptr;
  if (!set) {
    reply(fail("plugin " + address.plugin_name + " not found"));
    return;
  }
  // Empty for a command name the set does not know; otherwise its value decides between inline and
  // pooled execution.
  auto mode = set->mode(address.command_name);
  if (!mode) {
    reply(fail("Command " + address.command_name + " not found"));
    return;
  }
  // Shared so the pooled task can own the call after dispatch returns; the caller, name, body and
  // headers are moved out of the invocation here.
  auto call = std::make_shared<commands::Call>(shell, std::move(caller), std::move(address.command_name),
                                               std::move(invocation.body), std::move(invocation.headers));
  if (*mode == commands::Mode::Sync || !shell.workers) {
    reply(set->run(*call));
    return;
  }
  // The set is captured by raw pointer while the call and sink are owned by the task; the reply is
  // invoked on the worker thread, which the sink type allows.
  shell.workers->submit([set, call, reply = std::move(reply)] { reply(set->run(*call)); });
}

}  // namespace

void set_diagnostics_stream(std::ostream* stream) { diagnostics = stream ? stream : &std::cerr; }

void accept_invocation(Shell& shell, const std::string& webview_label, Invocation invocation, ReplySink reply) {
  // Compared before any authorization, so a request with the wrong key never reaches the access
  // table.
  if (invocation.invoke_key != shell.invoke_key) {
    // The received value only: the expected key must never leak.
    *diagnostics << "IPC invoke key mismatch: the request carried " << json_string_literal(invocation.invoke_key)
                 << "; dropping it\n";
    return;
  }
  // With no web view registry, or a web view whose window is unknown, authorization sees an empty
  // window label.
  const std::string window_label = shell.webviews ? shell.webviews->window_of(webview_label).value_or("") : "";
  const acl::Origin origin = acl::classify_origin(invocation.origin_url, app::application_url(shell.context.config));
  // On refusal the error text from authorize goes to the page as it is.
  auto granted = acl::authorize(shell.context.access_table.get(), invocation.command, origin, window_label,
                                webview_label);
  if (!granted) {
    reply(fail(granted.error()));
    return;
  }
  dispatch(shell, commands::Caller{webview_label, window_label}, std::move(invocation), std::move(reply));
}

}  // namespace orvel::bridge
