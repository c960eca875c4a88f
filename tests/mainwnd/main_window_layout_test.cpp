// The signed-in window's restored rectangle and the window's skin keys.

#include "config/config_impl.h"
#include "mainwnd/main_window_layout.h"

#include <gtest/gtest.h>

#include <map>

namespace jwtalk {
namespace {

// Two screens side by side, the first being the primary one. A rectangle starting at x 2000 lies
// on the second; one starting at 5000 is beyond both.
const std::vector<QRect> kScreens = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
const QRect kCurrent(100, 100, 662, 328);

struct Row {
  const char* name;
  std::map<std::string, std::string> stored;
  QRect expected;
  int panel_state;  // written; 0: nothing written
};

// Feeds stored sides to the restore function and checks both the rectangle and what is written
// back. Unusable sides give the least size centred on the current window and write nothing. The
// first row is 300 by 500 and grows to 363 by 650 at its corner. The last is 400 by 700 and is
// centred on the primary screen: (1920 - 400) / 2 = 760 and (1080 - 700) / 2 = 190.
TEST(MainWindowLayout, RestoreTable) {
  const QRect centred = CentredRect(kCurrent, kMainWindowMinSize);
  const Row rows[] = {
      {"small rectangle raised to the least size at its corner",
       {{"main.pos-left", "40"}, {"main.pos-top", "60"}, {"main.pos-right", "340"},
        {"main.pos-bottom", "560"}},
       {40, 60, 363, 650}, 1},
      {"a tall rectangle on the second screen stays",
       {{"main.pos-left", "2000"}, {"main.pos-top", "10"}, {"main.pos-right", "2400"},
        {"main.pos-bottom", "900"}},
       {2000, 10, 400, 890}, 1},
      {"a side missing", {{"main.pos-left", "40"}, {"main.pos-top", "60"}, {"main.pos-right", "340"}},
       centred, 0},
      {"a side not a number",
       {{"main.pos-left", "40"}, {"main.pos-top", "x"}, {"main.pos-right", "340"},
        {"main.pos-bottom", "560"}},
       centred, 0},
      {"an empty rectangle",
       {{"main.pos-left", "40"}, {"main.pos-top", "60"}, {"main.pos-right", "40"},
        {"main.pos-bottom", "560"}},
       centred, 0},
      {"on no screen: its size, centred on the primary screen",
       {{"main.pos-left", "5000"}, {"main.pos-top", "60"}, {"main.pos-right", "5400"},
        {"main.pos-bottom", "760"}},
       {760, 190, 400, 700}, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // New for each row, so keys written by one case cannot satisfy the checks of the next.
    jwbase::ConfigImpl config;
    for (const auto& [key, value] : row.stored) config.SetValue(key, value);
    EXPECT_EQ(RestoreMainWindowRect(config, kCurrent, kScreens), row.expected);
    if (row.panel_state != 0) {
      EXPECT_EQ(config.GetString("main.mainpanelstate"), std::to_string(row.panel_state));
      EXPECT_TRUE(config.Contains("main.mainpanelrectbottom"));
    } else {
      EXPECT_FALSE(config.Contains("main.mainpanelstate"));
    }
  }
}

// Checks both sides of the borders: a state holds down to 526, 465 and 409, and one pixel less
// gives the next.
TEST(MainWindowLayout, PanelStateByHeight) {
  EXPECT_EQ(MainPanelState(650), 1);
  EXPECT_EQ(MainPanelState(526), 1);
  EXPECT_EQ(MainPanelState(525), 2);
  EXPECT_EQ(MainPanelState(465), 2);
  EXPECT_EQ(MainPanelState(464), 3);
  EXPECT_EQ(MainPanelState(409), 3);
  EXPECT_EQ(MainPanelState(408), 4);
}

TEST(MainWindowLayout, SkinKeysByLanguage) {
  struct Key {
    const char* language;
    // The answers for false and true as the second argument. An empty language counts as English,
    // while an unknown one has no key, so callers must be ready for an empty optional.
    std::optional<std::string> before, after;
  };
  const Key keys[] = {{"", "window_init_en", "window_main_en"},
                      {"EN-US", "window_init_en", "window_main_en"},
                      {"ZH-CN", "window_init_cn", "window_main_cn"},
                      {"ZH-TW", "window_init_tw", "window_main_tw"},
                      {"FR", std::nullopt, std::nullopt}};
  for (const Key& key : keys) {
    SCOPED_TRACE(key.language);
    EXPECT_EQ(MainWindowSkinKey(key.language, false), key.before);
    EXPECT_EQ(MainWindowSkinKey(key.language, true), key.after);
  }
}

}  // namespace
}  // namespace jwtalk
