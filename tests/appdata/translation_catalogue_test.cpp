/*
 * Follows the translations from the shipped text file to the string a user sees. ParseCatalogue
 * turns the text into a flat row of entries, a registry files them under their keys, and Lookup
 * picks a text by language code with fallbacks down to the key itself. The shipped catalogue is
 * checked against fixed counts and samples, so a change to it needs a matching change here.
 * Parsing rules and registration order are tested on small inputs of their own.
 */
#include "appdata/translation_catalogue.h"

#include <QFile>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace appdata {
namespace {

// The checks here do not stop the function, as an ASSERT cannot be used where a value is returned.
// A failed parse therefore gives an empty vector, and the caller's check of the size ends the
// test.
std::vector<CatalogueEntry> ShippedEntries() {
  QFile file(QStringLiteral(":/catalogue/catalogue.txt"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray data = file.readAll();
  int error_line = 0;
  auto entries = ParseCatalogue(std::string_view(data.constData(), data.size()), &error_line);
  EXPECT_TRUE(entries) << "line " << error_line;
  return entries.value_or(std::vector<CatalogueEntry>{});
}

// Throws on a malformed tag, so it is only for tags known to be well formed.
int Code(const char* tag) { return LanguageCode(tag).value(); }

TEST(TranslationCatalogue, HasEveryGroupWithBothChineseTextsInOrder) {
  const std::vector<CatalogueEntry> entries = ShippedEntries();
  // Each group is three entries, a key and its two Chinese texts. This check also keeps i + 1 and
  // i + 2 in range below.
  ASSERT_EQ(entries.size(), 452u * 3);
  std::map<std::string, int> occurrences;
  for (std::size_t i = 0; i < entries.size(); i += 3) {
    SCOPED_TRACE(entries[i].text);
    EXPECT_EQ(entries[i].code, kKeyRow);
    EXPECT_EQ(entries[i + 1].code, kLangZhCnUtf8);
    EXPECT_EQ(entries[i + 2].code, kLangZhTwUtf8);
    EXPECT_FALSE(entries[i + 1].text.empty());
    EXPECT_FALSE(entries[i + 2].text.empty());
    ++occurrences[entries[i].text];
  }
  // Six keys occur twice, so the 452 groups hold 446 different keys.
  EXPECT_EQ(occurrences.size(), 446u);
  std::set<std::string> twice;
  for (const auto& [key, count] : occurrences) {
    if (count > 1) {
      EXPECT_EQ(count, 2) << key;
      twice.insert(key);
    }
  }
  EXPECT_EQ(twice, (std::set<std::string>{"Close", "Delete", "Loading...", "[@(128)+75 from:",
                                          "[a20+75 Music name ", "[a20+75 Theme:"}));
  EXPECT_EQ(occurrences.count(""), 1u);
  // The registry merges the groups of a repeated key, so it counts keys and not groups.
  EXPECT_EQ(Translations().KeyCount(), 446u);
}

TEST(TranslationCatalogue, LanguageCodesPackLettersAndCharacterSet) {
  EXPECT_EQ(Code("EN-US"), kLangEnUs);
  // The character set sits above the letters, from bit 20 up, and a parsed tag leaves it out.
  // Upper and lower case give the same code.
  EXPECT_EQ(Code("zh-cn") | kCharsetUtf8 << 20, kLangZhCnUtf8);
  EXPECT_EQ(Code("ZH-TW") | kCharsetUtf8 << 20, kLangZhTwUtf8);
  for (const char* bad : {"", "ZHCN", "ZH_CN", "Z1-CN", "ZH-CNX"}) {
    EXPECT_FALSE(LanguageCode(bad)) << bad;
  }
}

TEST(TranslationCatalogue, LooksUpKeysPerLanguageWithFallbacks) {
  struct Case {
    const char* key;
    const char* language;
    const char* text;
  };
  const Case cases[] = {
      {"username", "ZH-CN", "Facebook登录帐号："},
      {"username", "ZH-TW", "登入帳號："},
      {"username", "EN-US", "username"},
      {"", "ZH-CN", "张"},
      {"", "ZH-TW", "張"},
      {"", "EN-US", ""},
      // A duplicated key shows its first group.
      {"Loading...", "ZH-CN", "正在获取..."},
      {"Loading...", "ZH-TW", "正在加載..."},
      // Another country of the same language reads the Simplified texts, which come first.
      {"Loading...", "ZH-SG", "正在获取..."},
      {"password", "ZH-HK", "密码："},
      {"password", "FR-FR", "password"},
      {"No such key in the catalogue", "ZH-CN", "No such key in the catalogue"},
      {"Quiet mode\nCustomize notifications", "ZH-CN", "安静模式\n屏蔽所有提醒\n定制不同类别提醒"},
      {" Notifications received in %d/%d", "ZH-TW", " %d月%d日收到的通知"},
      {"————————————以上是聊天历史记录————————————", "ZH-TW",
       "————————————Chat hat history is listed above————————————"},
      {" 1 [! SimSun! @ W +75 from:]", "EN-US", " 1 [! SimSun! @ W +75 from:]"},
      {" 1 [! SimSun! @ W +75 from:]", "ZH-CN", "\x01[!SimSun!@W+75 来    自：]"},
      {"Move friends to(&M)\x01", "ZH-TW", "移動朋友至(&M)\x01"},
      {"Fails, the transmission frequency is too fast.", "ZH-CN", "\"失败，发送频率太快。"},
      {"[G1 [+75 \x01"
       "All current session window will be closed when log out.\x01]",
       "ZH-CN", "[G1 [+75 \x01您选择退出登录，当前所有会话窗口都会被关闭。\x01]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " / " + c.language);
    // The codes asked for carry no character set although the texts were registered as UTF-8, so
    // the lookup must match without it. Otherwise ZH-TW would fall back to the Simplified text, as
    // ZH-HK does.
    EXPECT_EQ(Translations().Lookup(c.key, Code(c.language)), c.text);
  }
}

TEST(TranslationCatalogue, TranslatesInTheCurrentLanguage) {
  EXPECT_EQ(GetCurrentLanguage(), kLangEnUs);
  EXPECT_EQ(Translate("Language"), "Language");
  SetCurrentLanguage(kLangZhTwUtf8);
  EXPECT_EQ(Translate("Language"), "語言");
  // The current language is shared by the whole process, so it goes back to the value that this
  // test expects at its start.
  SetCurrentLanguage(kLangEnUs);
}

TEST(TranslationRegistry, SkipsEmptyTextsAndStopsAtTheEndEntry) {
  TranslationRegistry registry;
  registry.Register({{kKeyRow, "Yes"},
                     {kLangZhCnUtf8, ""},
                     {Code("ZH-SG"), "是的"},
                     {0, ""},
                     {kKeyRow, "after the end"}});
  // This count is what shows that the row after the end entry was dropped, since looking up an
  // unknown key gives back the key just as well.
  EXPECT_EQ(registry.KeyCount(), 1u);
  // The empty ZH-CN text was never recorded, so ZH-CN falls back to the language letters.
  EXPECT_EQ(registry.Lookup("Yes", kLangZhCnUtf8), "是的");
  EXPECT_EQ(registry.Lookup("after the end", kLangZhCnUtf8), "after the end");
}

TEST(TranslationRegistry, KeepsTheTextsOfAnEarlierRegistrationFirst) {
  TranslationRegistry registry;
  registry.Register({{kKeyRow, "Close"}, {kLangZhCnUtf8, "关闭"}});
  registry.Register({{kKeyRow, "Close"}, {kLangZhCnUtf8, "合上"}, {kLangZhTwUtf8, "關上"}});
  EXPECT_EQ(registry.Lookup("Close", kLangZhCnUtf8), "关闭");
  // The second registration cannot replace the ZH-CN text, but it still adds the ZH-TW text that
  // the key lacked.
  EXPECT_EQ(registry.Lookup("Close", kLangZhTwUtf8), "關上");
}

TEST(ParseCatalogue, ReadsEscapesAndRejectsMalformedLines) {
  const auto entries =
      ParseCatalogue("# note\n\nkey   \"a \"quoted\" \\1\\n\\\\ \"\nzh-CN \"\"\nzh-TW \" b \"\n");
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 3u);
  // Quotes inside the text need no escape, because the text runs to the last quote of the line.
  // The space before that quote belongs to the text.
  EXPECT_EQ((*entries)[0].text, "a \"quoted\" \x01\n\\ ");
  EXPECT_EQ((*entries)[1].text, "");
  EXPECT_EQ((*entries)[2].text, " b ");

  struct Bad {
    const char* text;
    int line;
  };
  const Bad bad[] = {{"zh-CN \"text before any key\"\n", 1},
                     {"key \"a\"\nfr-FR \"b\"\n", 2},
                     {"key \"a\\x\"\n", 1},
                     {"key \"unclosed\n", 1},
                     {"# fine\nkey no quotes\n", 2}};
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.text);
    // Starts from 0 for each case, so a number left by the case before cannot pass for this one.
    int line = 0;
    EXPECT_FALSE(ParseCatalogue(b.text, &line));
    EXPECT_EQ(line, b.line);
  }
}

}  // namespace
}  // namespace appdata
