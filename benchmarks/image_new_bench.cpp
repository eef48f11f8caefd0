// image|new for a 512x512 image as a page sends it: the JSON text of a
// payload with 1,048,576 numbers is parsed, the pixels are read into bytes and
// the image is stored in the caller's table.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/shell.hpp"
#include "commands/image_commands.hpp"
#include "commands/resource_table.hpp"

namespace {

std::string payload_text(int width, int height) {
  std::string text = "{\"rgba\":[";
  for (int i = 0; i < width * height * 4; ++i) {
    if (i) text += ',';
    text += std::to_string((i * 37) % 256);
  }
  text += "],\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) + "}";
  return text;
}

void BM_ImageNew512(benchmark::State& state) {
  const std::string text = payload_text(512, 512);
  orvel::Shell shell;
  if (!shell.resources) shell.resources = std::make_unique<orvel::resources::Tables>();
  auto set = orvel::commands::make_image_commands();
  auto table = shell.resources->webview("main");
  for (auto _ : state) {
    auto body = orvel::parse_json(text);
    orvel::commands::Call call(shell, {"main", "main"}, "new", std::move(*body), {});
    auto outcome = set->run(call);
    if (!outcome.ok()) state.SkipWithError("image|new failed");
    state.PauseTiming();
    table->clear();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ImageNew512)->Unit(benchmark::kMillisecond);

// The part that is this command's own: reading the parsed array into pixels.
void BM_ImageNew512ReadOnly(benchmark::State& state) {
  auto body = orvel::parse_json(payload_text(512, 512));
  orvel::Shell shell;
  if (!shell.resources) shell.resources = std::make_unique<orvel::resources::Tables>();
  auto set = orvel::commands::make_image_commands();
  auto table = shell.resources->webview("main");
  for (auto _ : state) {
    // Copying the parsed body into the call is not the command's work.
    state.PauseTiming();
    auto call = std::make_unique<orvel::commands::Call>(shell, orvel::commands::Caller{"main", "main"}, "new", *body,
                                                        orvel::Headers{});
    state.ResumeTiming();
    auto outcome = set->run(*call);
    benchmark::DoNotOptimize(outcome);
    state.PauseTiming();
    call.reset();
    table->clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ImageNew512ReadOnly)->Unit(benchmark::kMillisecond);

}  // namespace
