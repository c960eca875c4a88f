// Loading a skin description of the built-in skin's size (about 3,600 lines, 480 top-level
// items) and resolving every key once through the caches: the target is a median of at most
// 30 ms for one load with all its lookups.

#include "skin/data_loader.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kItems = 480;

// Every fourth item is a button style, every other one refers to the previous item; the rest
// carry numbers, positions, colours and images as the built-in skin does.
struct Description {
  std::string text;
  std::vector<std::string> int_keys, pos_keys, colour_keys, look_keys, button_keys;
};

const Description& MakeDescription() {
  static const Description description = [] {
    Description d;
    std::ostringstream out;
    for (int i = 0; i < kItems; ++i) {
      const std::string name = "item" + std::to_string(i);
      if (i % 4 == 0) {
        out << name << "\n{\n";
        for (int state = 0; state < 4; ++state) {
          out << "    look" << state << " \"#ff" << std::to_string(100000 + i).substr(0, 6)
              << "[3,3,3,3]\"\n";
        }
        out << "    textcolor0 @#102030\n    focusmargin 2\n}\n";
        d.button_keys.push_back(name);
        continue;
      }
      out << name << (i % 2 == 1 ? " @item" + std::to_string(i - 1) : "") << "\n{\n"
          << "    height " << i << "\n"
          << "    pos [0," << i << ",37,24]\n"
          << "    color \"#3b5888\"\n"
          << "    bg \"#00000000[5,8,8,40]\"\n}\n";
      d.int_keys.push_back(name + ".height");
      d.pos_keys.push_back(name + ".pos");
      d.colour_keys.push_back(name + ".color");
      d.look_keys.push_back(name + ".bg");
      d.int_keys.push_back(name + ".focusmargin");  // through a reference or not at all
    }
    d.text = out.str();
    return d;
  }();
  return description;
}

void EnsureApp() {
  static std::unique_ptr<QGuiApplication> app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "skin_load_bench";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
  }();
}

void BM_LoadAndResolveEveryKey(benchmark::State& state) {
  EnsureApp();
  const Description& d = MakeDescription();
  for (auto _ : state) {
    jwbase::DataLoader loader;
    std::istringstream in(d.text);
    if (!loader.LoadFromStream(in)) {
      state.SkipWithError("the description does not parse");
      return;
    }
    loader.MarkAllStale();
    for (const auto& key : d.int_keys) {
      benchmark::DoNotOptimize(loader.Get<int>(key, 0));
    }
    for (const auto& key : d.pos_keys) {
      benchmark::DoNotOptimize(loader.Get<skin::LogPos>(key, skin::LogPos()));
    }
    for (const auto& key : d.colour_keys) {
      benchmark::DoNotOptimize(loader.Get<QColor>(key, QColor()));
    }
    for (const auto& key : d.look_keys) {
      benchmark::DoNotOptimize(loader.Get<ui::Look>(key, ui::Look()));
    }
    for (const auto& key : d.button_keys) {
      benchmark::DoNotOptimize(loader.Get<skin::ButtonStyle>(key, skin::ButtonStyle()));
    }
  }
  state.counters["lines"] = static_cast<double>(std::count(d.text.begin(), d.text.end(), '\n'));
}
BENCHMARK(BM_LoadAndResolveEveryKey)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
