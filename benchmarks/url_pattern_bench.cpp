// The URL-pattern half of one access check: a remote page's origin URL
// against the capability pattern. Target for the whole lookup: <= 200 ns.
#include <benchmark/benchmark.h>

#include "acl/glob.hpp"
#include "acl/url_pattern.hpp"
#include "common/url.hpp"

namespace {

using orvel::acl::UrlPattern;

void BM_CapabilityMatchFullUrl(benchmark::State& state) {
  // The pattern gives only scheme, host and port, and the URL adds path, query and fragment, so
  // this times the fast split plus the origin comparison.
  auto pattern = UrlPattern::compile_capability("http://localhost:3000");
  for (auto _ : state) benchmark::DoNotOptimize(pattern->matches("http://localhost:3000/any/path?q=1#x"));
}
BENCHMARK(BM_CapabilityMatchFullUrl);

void BM_CapabilityMatchOrigin(benchmark::State& state) {
  // This is the shape of a real Origin header, with scheme and host and no path. It uses the same
  // production origin that builtin_capability is given.
  auto pattern = UrlPattern::compile_capability("https://app.orvel.example");
  for (auto _ : state) benchmark::DoNotOptimize(pattern->matches("https://app.orvel.example"));
}
BENCHMARK(BM_CapabilityMatchOrigin);

void BM_CapabilityMismatch(benchmark::State& state) {
  auto pattern = UrlPattern::compile_capability("http://localhost:3000");
  // Scheme and host both differ from the pattern, so this times the rejecting path.
  for (auto _ : state) benchmark::DoNotOptimize(pattern->matches("https://evil.example/x"));
}
BENCHMARK(BM_CapabilityMismatch);

// A URL the fast split refuses (upper case, dot segments): the full parser runs.
void BM_CapabilityMatchNonCanonicalUrl(benchmark::State& state) {
  // The pattern is the same as in BM_CapabilityMatchFullUrl, so the difference between the two
  // timings is the cost of falling back to the full parser.
  auto pattern = UrlPattern::compile_capability("http://localhost:3000");
  for (auto _ : state) benchmark::DoNotOptimize(pattern->matches("HTTP://LocalHost:3000/a/../b?q=1#x"));
}
BENCHMARK(BM_CapabilityMatchNonCanonicalUrl);

void BM_PathPatternWithGroups(benchmark::State& state) {
  // Unlike the capability patterns above, this one is built with compile and has a path of its
  // own, with named and wildcard parts.
  auto pattern = UrlPattern::compile("https://example.com/:product/*/:id");
  for (auto _ : state) benchmark::DoNotOptimize(pattern->matches("https://example.com/shoes/red/big/42"));
}
BENCHMARK(BM_PathPatternWithGroups);

void BM_UrlParse(benchmark::State& state) {
  // Times the full parser alone, the same Url::parse that parse_url_origin in authorize.cpp calls.
  for (auto _ : state) benchmark::DoNotOptimize(orvel::Url::parse("http://localhost:3000/any/path?q=1#x"));
}
BENCHMARK(BM_UrlParse);

void BM_GlobLiteral(benchmark::State& state) {
  // A pattern of literals only leaves plain_ set, so matches reduces to one string compare.
  auto glob = orvel::acl::Glob::compile("main");
  for (auto _ : state) benchmark::DoNotOptimize(glob->matches("main"));
}
BENCHMARK(BM_GlobLiteral);

void BM_GlobWildcards(benchmark::State& state) {
  // After the class takes 's', the star must keep growing past the first '-' in "-settings" and
  // "-panel" until "-?" lines up with the final "-7". This exercises the backtracking branch
  // repeatedly.
  auto glob = orvel::acl::Glob::compile("w-[a-z]*-?");
  for (auto _ : state) benchmark::DoNotOptimize(glob->matches("w-settings-panel-7"));
}
BENCHMARK(BM_GlobWildcards);

}  // namespace
