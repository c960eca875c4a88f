// Making a note's page (sanitising and rewriting its HTML) against one plain replacement of
// every picture tag over the same text: the target is a ratio of at most 3.0 (BM_NotePage time
// / BM_PlainImgReplace time), read from the two benchmarks side by side. The note is 1 MB with
// one 100 KB picture tag full of alt=" texts, the shape that makes the placeholders' pattern
// work hardest.

#include "photo/note_page.h"

#include <benchmark/benchmark.h>
#include <boost/regex.hpp>

#include <string>

namespace {

const std::string& Note() {
  static const std::string note = [] {
    std::string text;
    std::string heavy = "<img class=\"video\"";
    while (heavy.size() < 100 * 1024) {
      heavy += " alt=\"http://v.example/a";
    }
    heavy += ">";
    const std::string paragraph =
        "<p>We walked along the pier and watched the <b>boats</b> come in. "
        "<a href=\"http://www.example/\">more</a><img src=\"http://p.example/x.png\" alt=\"x\"></p>"
        "<img class=\"video\" alt=\"http://v.example/1.swf\">";
    while (text.size() < 1024 * 1024 - heavy.size()) {
      text += paragraph;
    }
    return text.substr(0, text.size() / 2) + heavy + text.substr(text.size() / 2);
  }();
  return note;
}

void BM_NotePage(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(jwtalk::BuildNotePage(Note(), "https://res.example"));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Note().size()));
}

void BM_PlainImgReplace(benchmark::State& state) {
  const boost::regex picture("<img[^>]*>");
  for (auto _ : state) {
    benchmark::DoNotOptimize(boost::regex_replace(Note(), picture, std::string("<img>")));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Note().size()));
}

BENCHMARK(BM_NotePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainImgReplace)->Unit(benchmark::kMillisecond);

}  // namespace
