#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace appdata {

// A language code packs the two language letters (bits 15-19 and 10-14), the two country
// letters (bits 5-9 and 0-4, A = 1 ... Z = 26) and the character set of the text (bits 20-27,
// 255 = UTF-8) into one integer.
inline constexpr int kLangEnUs = 0x2BAB3;         // EN-US, the language of the keys
inline constexpr int kLangZhCnUtf8 = 0x0FFD206E;  // ZH-CN texts of the catalogue
inline constexpr int kLangZhTwUtf8 = 0x0FFD2297;  // ZH-TW texts of the catalogue
inline constexpr int kCharsetUtf8 = 255;

// The code of a language tag "LL-CC" (case-insensitive), without character set; nullopt for
// anything that is not two letters, a dash and two letters.
[[nodiscard]] std::optional<int> LanguageCode(std::string_view tag);

// One entry of a catalogue: code 1 starts a key row, any other code is the language of a text
// for the most recent key.
struct CatalogueEntry {
  int code = 0;
  std::string text;
};
inline constexpr int kKeyRow = 1;

// Reads the catalogue's text form (data/catalogue/catalogue.txt): lines "key", "zh-CN" or
// "zh-TW" followed by a quoted text, comments "#" and blank lines. nullopt, with the line number
// in `error_line`, on the first line that is none of these or on a text before the first key.
[[nodiscard]] std::optional<std::vector<CatalogueEntry>> ParseCatalogue(std::string_view text,
                                                                        int* error_line = nullptr);

// The registry of translations: keys with the (language, text) pairs registered for them, in
// registration order. Any thread; one lock serialises registration and lookup.
class TranslationRegistry {
 public:
  // Records each key row under (EN-US, key) and appends every non-empty text to the most
  // recent key. A key registered again keeps its earlier pairs first.
  void Register(const std::vector<CatalogueEntry>& entries);

  // The text of `key` in `language`: the first pair that matches language and country, else
  // the first that matches the language letters alone, else the key itself.
  [[nodiscard]] std::string Lookup(const std::string& key, int language) const;

  [[nodiscard]] std::size_t KeyCount() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::vector<CatalogueEntry>> texts_;  // guarded by mutex_
};

// The process-wide registry, with the compiled-in catalogue registered on first use.
[[nodiscard]] TranslationRegistry& Translations();

// The user interface language, set once at start-up from `main.Language`; EN-US until then.
void SetCurrentLanguage(int language);
[[nodiscard]] int GetCurrentLanguage();

// The text of `key` in the current language; the key itself when the catalogue lacks it.
[[nodiscard]] std::string Translate(const std::string& key);

}  // namespace appdata
