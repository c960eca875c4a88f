// Escaping of stray markup in a feed item's HTML form: one pass over the text whatever its
// shape; a text of many "<" with no tag after them was once quadratic.

#include "social/tpl_base.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_EscapeStrayLt(benchmark::State& state) {
  const std::string text(static_cast<size_t>(state.range(0)), '<');
  for (auto _ : state) {
    benchmark::DoNotOptimize(jwtalk::EscapeStrayLt(text));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_EscapeStrayLt)->Range(1 << 14, 1 << 20)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace
