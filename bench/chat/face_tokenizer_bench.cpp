// The emoticon tokenizer on a 3,072-character message full of codes and links, against a pass
// that only classifies word characters: the scan is to cost at most three such passes.
#include "chat/face_handle.h"
#include "chat/face_tokenizer.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void EnsureApp() {
  static int argc = 1;
  static char name[] = "face_tokenizer_bench";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QGuiApplication app(argc, argv);
}

std::u16string Message() {
  const std::u16string piece = u"hi :) see http://example.org/a?b=1 :( ok;) B| <3 (y) o.O x ";
  std::u16string text;
  while (text.size() < 3072) {
    text += piece;
  }
  text.resize(3072);
  return text;
}

// The baseline: one pass that decides for each character whether it is a word character.
int Classify(const std::u16string& text) {
  int boundaries = 0;
  for (char16_t c : text) {
    boundaries += jwtalk::IsFaceWordChar(c) ? 0 : 1;
  }
  return boundaries;
}

void BM_Scan(benchmark::State& state) {
  EnsureApp();
  jwtalk::FaceHandle faces;
  const std::u16string text = Message();
  std::vector<jwtalk::FaceRun> runs;
  for (auto _ : state) {
    benchmark::DoNotOptimize(faces.GetTokenizer().Scan(text, 0, true, runs, true));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size() * 2));
  state.counters["tokens"] = static_cast<double>(runs.size());
}
BENCHMARK(BM_Scan);

void BM_ClassifyWordChars(benchmark::State& state) {
  const std::u16string text = Message();
  for (auto _ : state) {
    benchmark::DoNotOptimize(Classify(text));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size() * 2));
}
BENCHMARK(BM_ClassifyWordChars);

// Both in one run, so that the ratio is measured under the same load; target: at most 3.
void BM_ScanAgainstClassify(benchmark::State& state) {
  EnsureApp();
  jwtalk::FaceHandle faces;
  const std::u16string text = Message();
  std::vector<jwtalk::FaceRun> runs;
  using Clock = std::chrono::steady_clock;
  Clock::duration scan{};
  Clock::duration classify{};
  for (auto _ : state) {
    const auto a = Clock::now();
    for (int i = 0; i < 100; ++i) {
      benchmark::DoNotOptimize(faces.GetTokenizer().Scan(text, 0, true, runs, true));
    }
    const auto b = Clock::now();
    for (int i = 0; i < 100; ++i) {
      benchmark::DoNotOptimize(Classify(text));
    }
    classify += Clock::now() - b;
    scan += b - a;
  }
  state.counters["scan_per_classify"] = static_cast<double>(scan.count()) /
                                        static_cast<double>(std::max<int64_t>(1, classify.count()));
}
BENCHMARK(BM_ScanAgainstClassify);

}  // namespace
