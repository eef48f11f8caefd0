// One access-table lookup of a granted command from a remote origin.
#include <benchmark/benchmark.h>

#include "acl/manifest.hpp"

namespace {

void BM_RemoteLookup(benchmark::State& state) {
  using namespace orvel::acl;
  auto resolved = resolve(builtin_manifests(), builtin_capability("https://app.orvel.example"));
  auto table = std::move(resolved).value();
  const auto origin = Origin::Remote("https://app.orvel.example");
  for (auto _ : state) {
    auto granted = table->lookup("plugin:window|inner_size", origin, "main", "main");
    benchmark::DoNotOptimize(granted);
  }
}
BENCHMARK(BM_RemoteLookup);

}  // namespace
