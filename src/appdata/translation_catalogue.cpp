/*
 * Parses the catalogue text into entries, registers them by key and answers lookups in the current
 * language. The first call of Translations loads the compiled-in catalogue; if that fails, the
 * registry stays empty and Translate returns its keys unchanged. Parsing is all or nothing: one
 * bad line rejects the whole text, so no partial catalogue is registered. The current language is
 * kept apart from the registry and is read anew at each Translate.
 */
#include "appdata/translation_catalogue.h"

#include <QFile>
#include <QtGlobal>

#include <atomic>
#include <mutex>

namespace appdata {
namespace {

// Both masks drop the character set bits, so a code from LanguageCode matches the UTF-8 codes of
// the catalogue.
constexpr int kLanguageAndCountryMask = 0xFFFFF;  // bits 0-19
constexpr int kLanguageMask = 0xFFC00;            // bits 10-19

std::optional<int> LetterCode(char c) {
  if (c >= 'a' && c <= 'z') {
    return c - 'a' + 1;
  }
  if (c >= 'A' && c <= 'Z') {
    return c - 'A' + 1;
  }
  return std::nullopt;
}

// Undoes the escapes of the text form: \n line feed, \1 the byte 0x01, \\ a backslash.
std::optional<std::string> Unescape(std::string_view quoted) {
  std::string out;
  out.reserve(quoted.size());
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    if (quoted[i] != '\\') {
      out += quoted[i];
      continue;
    }
    // A backslash at the very end has nothing to escape and makes the text invalid, as does an
    // unknown escape below.
    if (++i == quoted.size()) {
      return std::nullopt;
    }
    switch (quoted[i]) {
      case 'n':
        out += '\n';
        break;
      case '1':
        out += '\x01';
        break;
      case '\\':
        out += '\\';
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

std::optional<int> CodeOfTag(std::string_view tag) {
  if (tag == "key") {
    return kKeyRow;
  }
  if (tag == "zh-CN") {
    return kLangZhCnUtf8;
  }
  if (tag == "zh-TW") {
    return kLangZhTwUtf8;
  }
  return std::nullopt;
}

// Atomic because Translate may read it on any thread while another sets it.
std::atomic<int> current_language{kLangEnUs};

void LoadCompiledInCatalogue(TranslationRegistry& registry) {
  QFile file(QStringLiteral(":/catalogue/catalogue.txt"));
  if (!file.open(QIODevice::ReadOnly)) {
    qWarning("translation catalogue missing from the program's resources");
    return;
  }
  const QByteArray data = file.readAll();
  int error_line = 0;
  const auto entries = ParseCatalogue(std::string_view(data.constData(), data.size()), &error_line);
  if (!entries) {
    qWarning("translation catalogue unreadable at line %d", error_line);
    return;
  }
  registry.Register(*entries);
}

}  // namespace

std::optional<int> LanguageCode(std::string_view tag) {
  if (tag.size() != 5 || tag[2] != '-') {
    return std::nullopt;
  }
  const auto language1 = LetterCode(tag[0]);
  const auto language2 = LetterCode(tag[1]);
  const auto country1 = LetterCode(tag[3]);
  const auto country2 = LetterCode(tag[4]);
  if (!language1 || !language2 || !country1 || !country2) {
    return std::nullopt;
  }
  // "en-US" gives 5 << 15 | 14 << 10 | 21 << 5 | 19 = 0x2BAB3, which is kLangEnUs.
  return *language1 << 15 | *language2 << 10 | *country1 << 5 | *country2;
}

std::optional<std::vector<CatalogueEntry>> ParseCatalogue(std::string_view text, int* error_line) {
  std::vector<CatalogueEntry> entries;
  int line_number = 0;
  auto fail = [&]() -> std::optional<std::vector<CatalogueEntry>> {
    if (error_line) {
      *error_line = line_number;
    }
    return std::nullopt;
  };
  while (!text.empty()) {
    ++line_number;
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // The last line may lack its line feed; the rest is then consumed whole and the loop ends.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line[0] == '#') {
      continue;
    }
    const std::size_t first_quote = line.find('"');
    // The text runs to the last quote of the line, so quotes inside it need no escape; whatever
    // follows that quote is ignored.
    const std::size_t last_quote = line.rfind('"');
    if (first_quote == std::string_view::npos || last_quote == first_quote) {
      return fail();
    }
    std::string_view tag = line.substr(0, first_quote);
    while (!tag.empty() && tag.back() == ' ') {
      tag.remove_suffix(1);
    }
    const std::optional<int> code = CodeOfTag(tag);
    std::optional<std::string> value =
        Unescape(line.substr(first_quote + 1, last_quote - first_quote - 1));
    // The first entry must be a key row, since a text belongs to the key before it.
    if (!code || !value || (*code != kKeyRow && entries.empty())) {
      return fail();
    }
    entries.push_back({*code, std::move(*value)});
  }
  return entries;
}

void TranslationRegistry::Register(const std::vector<CatalogueEntry>& entries) {
  std::lock_guard lock(mutex_);
  // Points into a std::map, whose elements stay in place when later keys are inserted.
  std::vector<CatalogueEntry>* current = nullptr;
  for (const CatalogueEntry& entry : entries) {
    // Code 0 ends the list early; entries after it are not registered.
    if (entry.code == 0) {
      break;
    }
    if (entry.code == kKeyRow) {
      current = &texts_[entry.text];
      // The key doubles as its own EN-US text, so an English lookup finds a pair like any other
      // language.
      current->push_back({kLangEnUs, entry.text});
    } else if (current && !entry.text.empty()) {
      // Skipping empty texts lets Lookup fall back to another text or the key instead of showing
      // nothing.
      current->push_back(entry);
    }
  }
}

std::string TranslationRegistry::Lookup(const std::string& key, int language) const {
  std::lock_guard lock(mutex_);
  const auto found = texts_.find(key);
  if (found == texts_.end()) {
    return key;
  }
  // The exact pass covers all pairs before the looser one starts. ZH-HK matches no pair exactly in
  // a catalogue with ZH-CN and ZH-TW, then takes whichever of the two was registered first.
  for (const int mask : {kLanguageAndCountryMask, kLanguageMask}) {
    for (const CatalogueEntry& pair : found->second) {
      if ((pair.code & mask) == (language & mask)) {
        return pair.text;
      }
    }
  }
  return key;
}

std::size_t TranslationRegistry::KeyCount() const {
  std::lock_guard lock(mutex_);
  return texts_.size();
}

TranslationRegistry& Translations() {
  static TranslationRegistry registry;
  static std::once_flag loaded;
  // Threads that arrive during the first load wait here, so none sees a half-filled registry.
  std::call_once(loaded, [] { LoadCompiledInCatalogue(registry); });
  return registry;
}

void SetCurrentLanguage(int language) { current_language = language; }

int GetCurrentLanguage() { return current_language; }

std::string Translate(const std::string& key) {
  return Translations().Lookup(key, GetCurrentLanguage());
}

}  // namespace appdata
