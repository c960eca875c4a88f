// GIF decoding against giflib on the same animated files: the target is a ratio of at most
// 1.0 (GifDecoder time / giflib time), read from the two benchmarks of a file side by side.

#include "base/gif_decoder.h"
#include "support/child_process.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <string>
#include <vector>

namespace {

// Animated GIFs made once per run with ImageMagick (the checked-in one when it is missing).
const std::vector<std::string>& Files() {
  // Declared before the list, so the directory exists when the initializer below writes into it,
  // and it is destroyed only after the list at exit.
  static testing_support::TempDir dir;
  static const std::vector<std::string> files = [] {
    std::vector<std::string> made;
    const auto convert = testing_support::FindProgram("convert");
    // Without ImageMagick the list has two entries instead of three and the indexes shift:
    // argument 0 is then animated_disposal.gif, not the plasma file.
    if (!convert.empty()) {
      const auto path = (dir / "plasma_320x240x8.gif").string();
      // The fixed seed keeps the random plasma frames repeatable from run to run.
      std::vector<std::string> argv = {convert.string(), "-delay", "5", "-seed", "3"};
      for (int i = 0; i < 8; ++i) {
        argv.insert(argv.end(), {"-size", "320x240", "plasma:fractal"});
      }
      argv.insert(argv.end(), {"-loop", "0", path});
      testing_support::ChildProcess child({.argv = argv});
      // A conversion still running after 60 seconds leaves its file off the list.
      if (testing_support::WaitUntil([&] { return !child.Running(); }, std::chrono::seconds(60))) {
        made.push_back(path);
      }
    }
    made.push_back(testing_support::FixturePath("base/gif/animated_disposal.gif").string());
    made.push_back(testing_support::FixturePath("base/gif/deferred_clear.gif").string());
    return made;
  }();
  return files;
}

void BM_GifDecoder(benchmark::State& state) {
  const std::string& path = Files().at(static_cast<size_t>(state.range(0)));
  // The label names the file behind the index; for a path without a slash, npos + 1 wraps to 0 and
  // keeps the whole path.
  state.SetLabel(path.substr(path.rfind('/') + 1));
  for (auto _ : state) {
    // A new decoder each iteration keeps opening the file inside the timing, as on the giflib
    // side.
    jwbase::GifDecoder decoder;
    if (!decoder.Open(path)) {
      state.SkipWithError("open failed");
      break;
    }
    for (int i = 0; i < decoder.GetFrameCount(); ++i) {
      benchmark::DoNotOptimize(decoder.GetFrame(i));
    }
  }
}

void BM_Giflib(benchmark::State& state) {
  const std::string& path = Files().at(static_cast<size_t>(state.range(0)));
  state.SetLabel(path.substr(path.rfind('/') + 1));
  for (auto _ : state) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    // DGifSlurp decodes every frame into SavedImages, the counterpart of the GetFrame loop; the
    // null test must come first.
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK) {
      state.SkipWithError("giflib failed");
      break;
    }
    benchmark::DoNotOptimize(gif->SavedImages);
    DGifCloseFile(gif, &error);
  }
}

// Runs while the benchmarks register, before main, so the first call makes the files outside any
// timing. Both benchmarks get the same indexes, which pairs their results by file.
void FileArguments(benchmark::internal::Benchmark* bench) {
  for (size_t i = 0; i < Files().size(); ++i) {
    bench->Arg(static_cast<int64_t>(i));
  }
}

BENCHMARK(BM_GifDecoder)->Apply(FileArguments)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Giflib)->Apply(FileArguments)->Unit(benchmark::kMicrosecond);

}  // namespace
