// The skin picker on the user's path: opening it with 15 skins (a reload and a page of 14
// thumbnails read and decoded) has a target median of at most 50 ms; re-applying a new
// colourisation to 1,000 bound controls at most 1.5 times a load of the built-in skin with the
// same controls bound, measured in the same run.

#include "../../ctrls/qt_bench_app.h"
#include "appdata/default_skin.h"
#include "ctrls/button.h"
#include "ctrls/static_text.h"
#include "skin/bind/skin_items.h"
#include "skin/bind/skin_setup.h"
#include "skin/framework_colors.h"
#include "skin/palette/palette_ctrl.h"
#include "skin/palette/skin_choice.h"
#include "skin/palette/user_skin_database.h"
#include "skin/palette/user_skin_manager.h"

#include <QBuffer>
#include <QLabel>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

void Setup() {
  bench_support::App("palette_bench");
  static const bool installed = [] {
    skin::InitDefaultSkinFont();  // as the start-up: it also hooks the colouriser's reactions
    skin::InstallSkinSystem();
    skin::LoadBuiltInSkin();
    return true;
  }();
  (void)installed;
}

std::string Png(int width, int height, const QColor& color) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

void BM_PaletteOpen_FifteenSkins(benchmark::State& state) {
  Setup();
  QTemporaryDir home;
  qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
  const std::string app_data = home.path().toStdString();
  skin::UserSkinDatabase skins(app_data);
  skins.SetUser(4711, "4711key");
  skins.RunLocked([](SQLite::Database& connection) {
    for (int i = 0; i < 15; ++i) {
      skin::SkinEntry entry;
      entry.type = skin::SkinEntry::kUserMade;
      entry.record.base_color = QColor::fromHsv(i * 24, 160, 200);
      entry.record.picture_bytes = Png(320, 96, entry.record.base_color);
      entry.record.thumbnail_bytes = Png(33, 38, entry.record.base_color);
      skin::UserSkinDatabase::InsertSkin(connection, entry);
    }
  });
  skin::UserSkinManager manager(app_data, "stock-key");
  manager.SetUser(4711, "4711key");
  QWidget owner;
  owner.resize(360, 650);
  skin::PaletteCtrl palette(manager, owner);
  for (auto _ : state) {
    manager.SetReloadPending();  // as after an import or a deletion: everything is read again
    palette.Open();
    palette.Collapse();
  }
}
BENCHMARK(BM_PaletteOpen_FifteenSkins)->Unit(benchmark::kMillisecond);

// 1,000 controls of mixed types bound to keys that follow the colour.
std::vector<std::unique_ptr<QWidget>> BindThousand(QWidget& parent) {
  std::vector<std::unique_ptr<QWidget>> controls;
  const char* button_keys[] = {"main_setup_btn", "reply_button", "notify_prev", "chat_send"};
  for (int i = 0; i < 1000; ++i) {
    if (i % 2 == 0) {
      auto button = std::make_unique<ctrls::Button>(&parent);
      skin::ApplySkin<ctrls::Button>(button.get(), button_keys[(i / 2) % 4]);
      controls.push_back(std::move(button));
    } else {
      auto text = std::make_unique<ctrls::StaticText>(&parent);
      skin::ApplySkin<ctrls::StaticText>(text.get(), "link_text");
      controls.push_back(std::move(text));
    }
  }
  return controls;
}

void BM_BuiltInSkinLoad_ThousandBound(benchmark::State& state) {
  Setup();
  QWidget parent;
  const auto controls = BindThousand(parent);
  for (auto _ : state) {
    skin::LoadBuiltInSkin();
  }
}
BENCHMARK(BM_BuiltInSkinLoad_ThousandBound)->Unit(benchmark::kMillisecond);

void BM_ReapplyColorization_ThousandBound(benchmark::State& state) {
  Setup();
  QWidget parent;
  const auto controls = BindThousand(parent);
  const QColor colours[] = {QColor(230, 0, 114), QColor(135, 182, 44)};
  int next = 0;
  for (auto _ : state) {
    skin::ApplyColorization(colours[next++ % 2], QImage());
  }
  skin::ApplyColorization(skin::kBuiltInSkinColor, QImage());
}
BENCHMARK(BM_ReapplyColorization_ThousandBound)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
