// The cost of an emit on the command thread: collecting the ids under the
// table lock and writing the delivery script, for a few web views with many
// listeners of the same event.
#include <benchmark/benchmark.h>

#include "bridge/script_list.hpp"
#include "bridge/script_render.hpp"
#include "events/event_bus.hpp"

namespace {

using orvel::events::EventBus;
using orvel::events::EventTarget;

void BM_EmitTo(benchmark::State& state) {
  std::size_t bytes = 0;
  EventBus bus([&bytes](const std::string&, std::string script) -> orvel::Expected<void> {
    bytes += script.size();
    return {};
  });
  const auto listeners = state.range(0);
  for (int view = 0; view < 3; ++view) {
    for (int i = 0; i < listeners; ++i) {
      const auto target = i % 2 ? EventTarget::app() : EventTarget::window("main");  // half match
      (void)bus.listen("view" + std::to_string(view), "kivra://resize", target, static_cast<std::uint32_t>(i));
    }
  }
  const std::string payload = R"({"width":1280,"height":800})";
  bytes = 0;
  for (auto _ : state) {
    auto done = bus.emit_to(EventTarget::window("main"), "kivra://resize", payload);
    benchmark::DoNotOptimize(done);
  }
  state.counters["script_bytes"] = benchmark::Counter(static_cast<double>(bytes) / state.iterations());
}
BENCHMARK(BM_EmitTo)->Arg(1)->Arg(100)->Arg(10000);

// What a new web view pays for its script list (the invoke script is filled
// once per run, outside).
void BM_BuildScriptList(benchmark::State& state) {
  orvel::bridge::ScriptListInputs inputs;
  inputs.invoke_script = orvel::bridge::render_invoke_script("0123456789abcdefghij");
  inputs.command_set_scripts = {orvel::bridge::path_plugin_script(), orvel::bridge::event_plugin_script(),
                                orvel::bridge::drag_region_script()};
  for (auto _ : state) {
    auto list = orvel::bridge::build_script_list(inputs, "main", "main", false);
    benchmark::DoNotOptimize(list);
  }
}
BENCHMARK(BM_BuildScriptList);

}  // namespace
