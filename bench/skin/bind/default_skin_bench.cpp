// Putting the built-in skin in force is on the road to the first window: parse the compiled-in
// description, enter the 661 pictures into the image cache and apply the skin again to every
// bound control. Targets: a median of at most 25 ms with nothing bound, at most 50 ms with
// 1,000 bound controls of mixed types.

#include "../../ctrls/qt_bench_app.h"
#include "appdata/default_skin.h"
#include "ctrls/button.h"
#include "ctrls/nc_window.h"
#include "ctrls/static_text.h"
#include "skin/bind/skin_items.h"

#include <QLabel>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

void Setup() {
  bench_support::App("default_skin_bench");
  skin::InstallSkinBindings();
  // The pictures are unpacked once per process, before any load.
  static_cast<void>(appdata::DefaultSkinImages());
}

void BM_RegisterDefaultSkinImages_NothingBound(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    appdata::RegisterDefaultSkinImages();
  }
}
BENCHMARK(BM_RegisterDefaultSkinImages_NothingBound)->Unit(benchmark::kMillisecond);

void BM_RegisterDefaultSkinImages_ThousandBound(benchmark::State& state) {
  Setup();
  QWidget parent;
  parent.resize(400, 700);
  std::vector<std::unique_ptr<QWidget>> controls;
  const char* button_keys[] = {"main_setup_btn", "reply_button", "notify_prev", "chat_send"};
  for (int i = 0; i < 1000; ++i) {
    switch (i % 4) {
      case 0: {
        auto button = std::make_unique<ctrls::Button>(&parent);
        skin::ApplySkin<ctrls::Button>(button.get(), button_keys[(i / 4) % 4]);
        controls.push_back(std::move(button));
        break;
      }
      case 1: {
        auto text = std::make_unique<ctrls::StaticText>(&parent);
        skin::ApplySkin<ctrls::StaticText>(text.get(), "link_text");
        controls.push_back(std::move(text));
        break;
      }
      case 2: {
        auto plain = std::make_unique<QWidget>(&parent);
        skin::ApplySkin<QWidget>(plain.get(), "main_myhead_overlayer");
        controls.push_back(std::move(plain));
        break;
      }
      default: {
        auto label = std::make_unique<QLabel>(&parent);
        skin::ApplySkin<QLabel>(label.get(), "chat_other_name");
        controls.push_back(std::move(label));
        break;
      }
    }
  }
  // A few windows too, whose bindings dress the frame and its caption buttons.
  std::vector<std::unique_ptr<ctrls::NcWindow>> windows;
  for (int i = 0; i < 10; ++i) {
    windows.push_back(std::make_unique<ctrls::NcWindow>());
    skin::SetSkin<ctrls::NcWindow>(windows.back().get(), i % 2 ? "window_prompt" : "window_notify");
  }
  for (auto _ : state) {
    appdata::RegisterDefaultSkinImages();
  }
}
BENCHMARK(BM_RegisterDefaultSkinImages_ThousandBound)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
