/*
 * Checks the matching of names by pinyin and, separately, the layout of the syllable table. Most
 * tests are rows of name, query and expected answer that one helper passes to MatchNamePinyin; a
 * few calls add a skip budget or go to PinyinMatch directly. The last test walks the raw table
 * byte by byte and compares its count with the lookup from GetPinyinTable, so the two have to
 * agree.
 */
#include "base/pinyin_search.h"

#include "base/pinyin_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

constexpr char kZhangSan[] = "张三";

// The pointers are borrowed, so a name built at run time, like `run` below, must stay alive and
// unchanged while its rows are used.
struct MatchCase {
  const char* name;
  const char* query;
  bool matches;
};

void ExpectMatches(const MatchCase* begin, const MatchCase* end) {
  for (const MatchCase* c = begin; c != end; ++c) {
    SCOPED_TRACE(std::string(c->name) + " / " + c->query);
    EXPECT_EQ(jwbase::MatchNamePinyin(c->name, c->query), c->matches);
  }
}

TEST(MatchNamePinyin, FindsChineseNamesByReadingsInitialsAndTheirBeginnings) {
  // A query takes a beginning of each successive reading: "zhs" is zh from zhang and s from san.
  // It may start at a later character ("sa") but not inside a reading ("ang"). One character
  // serves only one of its readings, so "xh" fails on a single 行.
  const MatchCase cases[] = {
      {kZhangSan, "zs", true},      {kZhangSan, "zhs", true},
      {kZhangSan, "zhangs", true},  {kZhangSan, "zhangsan", true},
      {kZhangSan, "zhan", true},    {kZhangSan, "san", true},
      {kZhangSan, "sa", true},      {kZhangSan, "zhang san", true},
      {kZhangSan, "ZS", true},      {kZhangSan, "zsx", false},
      {kZhangSan, "ang", false},    {kZhangSan, "zhangsanx", false},
      {kZhangSan, "张", true},      {kZhangSan, "三", true},
      {kZhangSan, "张s", true},     {"长", "c", true},
      {"长", "chang", true},        {"长", "z", true},
      {"长", "zhang", true},        {"行", "hang", true},
      {"行", "heng", true},         {"行", "xing", true},
      {"行", "xh", false},          {"绿", "lv", true},
      {"Ann 李四", "ann ls", true}, {"Ann 李四", "li", true},
      {"Ann 李四", "ann si", true}, {"尉", "yun", true},  // a reading of the large dictionary
  };
  ExpectMatches(std::begin(cases), std::end(cases));
}

// Each character of these names has several readings beginning with the query's letter, so
// that every letter can be matched in several ways; the answer must not take exponential time.
TEST(MatchNamePinyin, AnswersLongRunsOfOneInitialAlike) {
  std::string run;
  for (int i = 0; i < 40; ++i) {
    run += "行";
  }
  // The row ending in q is the hard one: no reading offers q, so every way to match the h's must
  // be ruled out, and hang and heng double the ways with each letter. In the last row each h needs
  // a character of its own, 41 against 40.
  const MatchCase cases[] = {
      {run.c_str(), "hhhhhhhhhhhhhhhhhhhhhh", true},
      {run.c_str(), "hhhhhhhhhhhhhhhhhhhhhhq", false},
      {run.c_str(), "hxhxhenghangxinghhhhhhhhhhhhhhh", true},
      {run.c_str(), "hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhh", false},  // 41 letters
  };
  ExpectMatches(std::begin(cases), std::end(cases));
}

TEST(MatchNamePinyin, MatchesLatinWordsLetterByLetterWithFreeNameSpaces) {
  // Latin words may be entered in the middle ("om"), but initials alone do not match ("tl").
  // Spaces count on neither side, so a query of one space behaves like the empty one and matches.
  const MatchCase cases[] = {
      {"Tom Lee", "tom", true},
      {"Tom Lee", "lee", true},
      {"Tom Lee", "tom lee", true},
      {"Tom Lee", "TOM", true},
      {"Tom Lee", "om", true},
      {"Tom Lee", "tl", false},
      {"Tom  Lee", "toml", true},
      {"Tom Lee", "tom  lee", true},
      {"Tom Lee", "lee tom", false},  // words keep their order
      {"Tom Lee", "", true},
      {"", "", true},
      {"", "a", false},
      {"Tom Lee", " ", true},
  };
  ExpectMatches(std::begin(cases), std::end(cases));
}

TEST(MatchNamePinyin, StopsAtABrokenByteAndNeverReadsPastTheEnd) {
  // The literals are split because a hex escape swallows all hex digits that follow; "\x80cd"
  // would be read as a single escape.
  const MatchCase cases[] = {
      {"ab\x80"
       "cd",
       "abcd", false},  // a lone continuation byte
      {"ab\xF9"
       "cd",
       "cd", false},
      {"x\xE5", "xy", false},  // a character cut short by the end
      {"张", "\xE5", false},
      {"ab\x80"
       "cd",
       "ab", true},  // matched before the broken byte
  };
  ExpectMatches(std::begin(cases), std::end(cases));
  // With length 0 the query matches without being read, so its pointer may be null.
  EXPECT_TRUE(jwbase::PinyinMatch("any", nullptr, 0, jwbase::kPinyinFreshStart));
}

TEST(MatchNamePinyin, LetsABudgetSkipNameCharactersInsideAWord) {
  // Between T and L lie "o", "m" and a space that costs nothing, so a budget of 2 is the least
  // that works.
  EXPECT_FALSE(jwbase::MatchNamePinyin("Tom Lee", "tl", false, 0));
  EXPECT_TRUE(jwbase::MatchNamePinyin("Tom Lee", "tl", false, 2));
  EXPECT_FALSE(jwbase::MatchNamePinyin("Tom Lee", "tl", false, 1));
  EXPECT_TRUE(jwbase::MatchNamePinyin("tom lee", "tl", true, 2));
}

TEST(PinyinTable, HoldsTheSyllableInventoryInItsLayout) {
  std::vector<std::string> syllables;
  size_t entries = 0;
  std::set<std::string> characters;
  // Each group is a syllable with its closing zero, then the three-byte characters read that way,
  // then another zero. An empty syllable ends the table.
  const char* p = jwbase::kPinyinSyllableTable;
  while (*p != '\0') {
    syllables.emplace_back(p);
    p += std::strlen(p) + 1;
    for (; *p != '\0'; p += 3) {
      // Only a three-byte UTF-8 character starts with the bits 1110. Any other byte would put the
      // steps of 3 out of line, so the walk stops here.
      ASSERT_EQ(static_cast<unsigned char>(*p) & 0xF0, 0xE0) << "in " << syllables.back();
      characters.emplace(p, 3);
      // Counts pairs of character and reading: 长 adds two entries, under chang and zhang, but one
      // member to the set.
      ++entries;
    }
    ++p;
  }
  // The walk ends on the closing zero, which the table size includes.
  EXPECT_EQ(p + 1, jwbase::kPinyinSyllableTable + jwbase::kPinyinSyllableTableSize);
  ASSERT_EQ(syllables.size(), 420u);  // ten digit groups, then the 410 syllables
  for (int digit = 0; digit < 10; ++digit) {
    EXPECT_EQ(syllables[digit], std::to_string(digit));
  }
  EXPECT_EQ(syllables[10], "a");
  EXPECT_EQ(syllables.back(), "zuo");
  for (const char* syllable : {"lv", "nv", "lue", "nue", "m", "n", "dei", "yi", "zhong"}) {
    EXPECT_NE(std::find(syllables.begin(), syllables.end(), syllable), syllables.end()) << syllable;
  }
  EXPECT_EQ(jwbase::GetPinyinTable().size(), entries);
  EXPECT_GT(entries, characters.size());  // characters with several readings
  EXPECT_GT(characters.size(), 20000u);

  // A character has one table entry per reading; gathering them in a set makes their order
  // irrelevant.
  const auto readings = [](const char* character) {
    std::set<std::string> found;
    const auto [first, last] = jwbase::GetPinyinTable().equal_range(jwbase::PinyinKey(character));
    for (auto it = first; it != last; ++it) {
      found.insert(it->second);
    }
    return found;
  };
  EXPECT_EQ(readings("长"), (std::set<std::string>{"chang", "zhang"}));
  EXPECT_EQ(readings("行"), (std::set<std::string>{"hang", "heng", "xing"}));
  EXPECT_EQ(readings("三"), (std::set<std::string>{"san"}));
}

}  // namespace
