#pragma once

#include <string>

namespace jwbase {

// Whether the friend search `query` finds `name` (both UTF-8): Latin letters match letter by
// letter, a Chinese character also matches any of its readings, the first letter of one or its
// two-letter initial (zh, ch, sh); query words split by spaces may match at separate places.
// Unless `lower_case` is set, ASCII letters of both are lower-cased first. `gap_budget` is how
// many name characters may be skipped inside a word; every caller passes 0. UI thread.
[[nodiscard]] bool MatchNamePinyin(const std::string& name, const std::string& query,
                                   bool lower_case = false, int gap_budget = 0);

// The recursive matcher from the current positions; `gap_count` counts name characters skipped
// since the last matched one (kPinyinFreshStart before the first match). Null query matches.
inline constexpr int kPinyinFreshStart = -2147483647;
[[nodiscard]] bool PinyinMatch(const char* name, const char* query, int gap_budget, int gap_count);

}  // namespace jwbase
