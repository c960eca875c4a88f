#include "base/pinyin_search.h"

#include "base/pinyin_table.h"

#include <cstring>
#include <vector>

namespace jwbase {
namespace {

// Length of the UTF-8 character starting with `lead`; 0 for a continuation byte or 0xF8-0xFF.
int LeadLength(unsigned char lead) {
  if (lead >= 0xC0 && lead <= 0xDF) {
    return 2;
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF7) {
    return 4;
  }
  return 0;
}

// A character's length, or 0 when it is broken or cut short by the end of the text.
int CharacterLength(const char* text) {
  const int length = LeadLength(static_cast<unsigned char>(*text));
  for (int i = 1; i < length; ++i) {
    if (text[i] == '\0') {
      return 0;
    }
  }
  return length;
}

std::string AsciiLower(const std::string& text) {
  std::string lower = text;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return lower;
}

// One search of a query in a name. A character with several readings tries each of them on the
// rest of the name, which without a bound grows exponentially with runs of one initial (forty
// times one character against twenty h's); every such try starts afresh at a (name position,
// query position) pair, so a pair that failed once is never tried again.
class Matcher {
 public:
  Matcher(const char* name, const char* query, int gap_budget)
      : name_(name), query_(query), query_size_(std::strlen(query) + 1), gap_budget_(gap_budget) {}

  bool Match(const char* name, const char* query, int gap_count);

 private:
  // Whether the rest of `name` matches with the query split after one of the character's
  // readings: the whole reading, its two-letter initial (zh, ch, sh) or its first letter.
  bool MatchesAnyReading(const char* character, const char* rest_of_name, const char* query);
  // Match from a fresh start after a reading; each pair is worked out once.
  bool MatchAfterReading(const char* name, const char* query);

  const char* const name_;
  const char* const query_;
  const size_t query_size_;
  const int gap_budget_;
  std::vector<bool> failed_;  // by name offset * query_size_ + query offset; made when needed
};

bool Matcher::MatchAfterReading(const char* name, const char* query) {
  const size_t pair =
      static_cast<size_t>(name - name_) * query_size_ + static_cast<size_t>(query - query_);
  if (failed_.empty()) {
    failed_.assign((std::strlen(name_) + 1) * query_size_, false);
  }
  if (failed_[pair]) {
    return false;
  }
  if (Match(name, query, 0)) {
    return true;
  }
  failed_[pair] = true;
  return false;
}

bool Matcher::MatchesAnyReading(const char* character, const char* rest_of_name,
                                const char* query) {
  const auto [first, last] = GetPinyinTable().equal_range(PinyinKey(character));
  for (auto it = first; it != last; ++it) {
    const char* reading = it->second;
    size_t k = 0;
    while (reading[k] != '\0' && reading[k] == query[k]) {
      ++k;
    }
    if (k == 0) {
      continue;
    }
    if (query[k] == '\0' || (reading[k] == '\0' && MatchAfterReading(rest_of_name, query + k)) ||
        (k >= 2 && reading[1] == 'h' && MatchAfterReading(rest_of_name, query + 2)) ||
        MatchAfterReading(rest_of_name, query + 1)) {
      return true;
    }
  }
  return false;
}

bool Matcher::Match(const char* name, const char* query, int gap_count) {
  for (;;) {
    if (*query == ' ') {
      while (*query == ' ') {
        ++query;
      }
      gap_count = kPinyinFreshStart;  // the next word may begin anywhere further on
    }
    if (*query == '\0') {
      return true;
    }
    if (*name == '\0') {
      return false;
    }
    const auto name_byte = static_cast<unsigned char>(*name);
    const auto query_byte = static_cast<unsigned char>(*query);
    if (name_byte < 0x80) {
      ++name;
      if (name_byte == query_byte) {
        gap_count = 0;
        ++query;
        continue;
      }
      if (name_byte == ' ') {
        continue;  // spaces in the name cost nothing
      }
    } else {
      const int length = CharacterLength(name);
      if (length == 0) {
        return false;
      }
      const char* character = name;
      name += length;
      if (query_byte >= 0x80) {
        const int query_length = CharacterLength(query);
        if (query_length == 0) {
          return false;
        }
        if (query_length == length && std::memcmp(character, query, length) == 0) {
          gap_count = 0;
          query += length;
          continue;
        }
      } else if (query_byte >= 'a' && query_byte <= 'z' && length == 3 &&
                 MatchesAnyReading(character, name, query)) {
        return true;
      }
    }
    // A skipped name character.
    if (gap_count + 1 > gap_budget_) {
      return false;
    }
    ++gap_count;
  }
}

}  // namespace

const PinyinTable& GetPinyinTable() {
  static const PinyinTable table = [] {
    PinyinTable loaded;
    loaded.reserve(35000);
    const char* p = kPinyinSyllableTable;
    while (*p != '\0') {
      const char* syllable = p;
      p += std::strlen(p) + 1;
      for (; *p != '\0'; p += 3) {
        loaded.emplace(PinyinKey(p), syllable);
      }
      ++p;
    }
    return loaded;
  }();
  return table;
}

bool PinyinMatch(const char* name, const char* query, int gap_budget, int gap_count) {
  if (query == nullptr) {
    return true;
  }
  return Matcher(name, query, gap_budget).Match(name, query, gap_count);
}

bool MatchNamePinyin(const std::string& name, const std::string& query, bool lower_case,
                     int gap_budget) {
  if (lower_case) {
    return PinyinMatch(name.c_str(), query.c_str(), gap_budget, kPinyinFreshStart);
  }
  return PinyinMatch(AsciiLower(name).c_str(), AsciiLower(query).c_str(), gap_budget,
                     kPinyinFreshStart);
}

}  // namespace jwbase
