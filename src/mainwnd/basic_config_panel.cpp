/*
 * Fills a settings panel with window options and a language choice, and writes the language back
 * on Store. The constructor gives the options their keys and loads three of them, then selects the
 * configured language. A new choice in the language box is reported through Changed and reaches
 * the configuration in Store.
 */
#include "mainwnd/basic_config_panel.h"

#include "config/config_impl.h"
#include "config/user_config_manager.h"
#include "mainwnd/settings_layout.h"
#include "skin/bind/skin_items.h"

#include <array>

namespace jwtalk {
namespace {

struct Language {
  const char* key;
  const char* shown;  // in its own language, never translated
};
// The first entry is also the fallback, both for an empty setting and for a key that is not
// listed.
constexpr std::array<Language, 3> kLanguages{
    {{"EN-US", "English"}, {"ZH-CN", "中文(简体)"}, {"ZH-TW", "中文(繁体)"}}};

constexpr char kLanguageKey[] = "main.Language";

}  // namespace

BasicConfigPanel::BasicConfigPanel(UserConfigManager& user_config) : user_config_(user_config) {
  setAttribute(Qt::WA_TranslucentBackground);
  l1_text_.setText(SettingsText("Window"));
  option2_.setText(SettingsText("Always on top"));
  option3_.setText(SettingsText("Auto Hide"));
  option4_.setText(SettingsText("Launch when Windows is started"));
  option9_.setText(SettingsText("Minimize to notification area"));
  l2_text_.setText(SettingsText("Language"));
  l3_text_.setText(SettingsText("Effect after restart"));
  for (ctrls::Option* option :
       std::initializer_list<ctrls::Option*>{&option2_, &option3_, &option4_, &option9_}) {
    skin::ApplySkin<ctrls::Option>(option, "Option");
  }
  // Key and store are set before Load, which takes no arguments and so depends on what the option
  // already holds.
  option2_.key = user_config_.MakeKey("main.top-most");
  option2_.store = &jwbase::UserConfig();
  option2_.Load();
  option3_.key = user_config_.MakeKey("main.auto-hide");
  option3_.store = &jwbase::UserConfig();
  option3_.Load();
  option4_.entry_name = "Zarn";
  // This key is used as it stands, without MakeKey, and the option's store is left at its default.
  option9_.key = "main.no-sys-taskbar";
  option9_.Load();

  for (const Language& language : kLanguages) {
    // The key travels as the item's data, so findData and Store work with it and not with the
    // shown text.
    language_.addItem(QString::fromUtf8(language.shown), QString::fromLatin1(language.key));
  }
  // Qt sends activated for a choice by the user, not for setCurrentIndex, so the selection made
  // below does not count as a change.
  connect(&language_, &QComboBox::activated, this, [this] { Changed(); });
  jwbase::ConfigImpl& app = jwbase::AppConfig();
  std::string chosen = app.GetString(kLanguageKey);
  if (chosen.empty()) {
    chosen = kLanguages[0].key;
    // An empty setting is filled in at once, without waiting for Store.
    app.SetValue(kLanguageKey, chosen);
  }
  const int found = language_.findData(QString::fromStdString(chosen));
  // An unknown key shows the first language, but the configured value stays until Store runs.
  language_.setCurrentIndex(found >= 0 ? found : 0);
}

void BasicConfigPanel::resizeEvent(QResizeEvent* event) {
  ctrls::ConfigContainer::resizeEvent(event);
  // The option rows start at 32 and lie 24 apart; the place at 104 stays empty, so the last one is
  // at 128.
  PlaceSettingsCtrls({{&l1_text_, LeftWidth(8, 50), TopHeight(10, 19)},
                      {&l1_img_, LeftWidth(52, 300), TopHeight(10, 19)},
                      {&option2_, LeftRight(9, 9), TopHeight(32, 16)},
                      {&option3_, LeftRight(9, 9), TopHeight(56, 16)},
                      {&option4_, LeftRight(9, 9), TopHeight(80, 16)},
                      {&option9_, LeftRight(9, 9), TopHeight(128, 16)},
                      {&l2_text_, LeftWidth(8, 100), TopHeight(150, 19)},
                      {&l2_img_, LeftWidth(110, 300), TopHeight(150, 19)},
                      {&language_, LeftWidth(9, 90), TopHeight(172, 24)},
                      {&l3_text_, LeftRight(115, 5), TopHeight(172, 24)}},
                     size());
}

void BasicConfigPanel::Store() {
  ctrls::ConfigContainer::Store();
  const QString key = language_.currentData().toString();
  // With nothing selected the data is empty, and the configured language is kept.
  if (!key.isEmpty()) {
    jwbase::AppConfig().SetValue(kLanguageKey, key.toStdString());
  }
}

}  // namespace jwtalk
