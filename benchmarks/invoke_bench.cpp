// One full invocation in process, as the protocol path runs it: parse the
// request, check the key, class the origin, authorize against the program's
// access table, dispatch a trivial synchronous command and build the answer.
#include <benchmark/benchmark.h>

#include "acl/manifest.hpp"
#include "app/shell.hpp"
#include "bridge/ipc_endpoint.hpp"
#include "bridge/webviews.hpp"
#include "commands/registry.hpp"
#include "host/main_thread.hpp"

namespace {

using namespace orvel;

// Runs each posted task at once on the calling thread and reports itself as current, so any work
// sent through shell.main_thread happens inline inside the timed loop instead of on another
// thread.
class InlineMainThread : public host::MainThread {
 public:
  void post(std::function<void()> task) override { task(); }
  bool is_current() const override { return true; }
};

// The same key goes into shell.invoke_key and into the Kivra-Invoke-Key header, so the request
// carries the key the shell expects.
constexpr const char* kKey = "0123456789abcdefghij";

HttpRequest version_request() {
  HttpRequest request;
  request.method = "POST";
  // The path is the percent-encoded command name plugin:app|version (%3A is ':' and %7C is '|'),
  // which is the command registered on the "app" set below.
  request.url = "http://ipc.localhost/plugin%3Aapp%7Cversion";
  request.headers.add("Content-Type", "application/json");
  request.headers.add("Kivra-Callback", "3259283415");
  request.headers.add("Kivra-Error", "1807734263");
  request.headers.add("Kivra-Invoke-Key", kKey);
  // kivra.localhost on http is the shell's own protocol host, so classify_origin makes this origin
  // local.
  request.headers.add("Origin", "http://kivra.localhost");
  request.body = to_bytes("{}");
  return request;
}

void BM_ProtocolInvocation(benchmark::State& state) {
  InlineMainThread main_thread;
  Shell shell;
  shell.main_thread = &main_thread;
  shell.invoke_key = kKey;
  shell.context.config.dev_url = "http://localhost:3000/";
  shell.context.config.frontend_url = "https://app.orvel.example/";
  auto table = acl::resolve(acl::builtin_manifests(), acl::builtin_capability("https://app.orvel.example"));
  if (!table) {
    state.SkipWithError(table.error().c_str());
    return;
  }
  shell.context.access_table = std::shared_ptr<const acl::AccessTable>(std::move(*table));
  // The command is still checked even though the origin is local, because it starts with
  // "plugin:". core:default expands to core:app:default, which lists allow-version, so the table
  // holds entries for it.
  shell.command_sets->add("app").sync("version", {}, [](commands::Call&) -> Outcome { return Json("0.1.0"); });
  shell.webviews->add("main", "main", [](const std::string&) {});
  bridge::IpcEndpoint endpoint(shell, "main");

  const HttpRequest prototype = version_request();
  std::size_t answered = 0;
  for (auto _ : state) {
    endpoint.handle_protocol(prototype, [&answered](HttpResponse response) {
      answered += response.body.size();
      benchmark::DoNotOptimize(response);
    });
  }
  // Each answer body is expected to be the 7 bytes of the JSON string "0.1.0" with its quotes, so
  // the total must be 7 times the iteration count. Any other total marks the run as failed.
  if (answered != state.iterations() * 7) state.SkipWithError("unexpected answer");
}
BENCHMARK(BM_ProtocolInvocation);

}  // namespace
