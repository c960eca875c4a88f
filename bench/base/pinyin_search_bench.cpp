// The friend search: MatchNamePinyin over 5,000 mixed Chinese and Latin names for a
// three-letter query, as on every key press. Target: at most 2 ms for the whole sweep.
// A name of forty characters that all read h... against a run of h's that does not match:
// target at most 1 ms for the one name.

#include "base/pinyin_search.h"
#include "base/pinyin_table.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::vector<std::string> MixedNames() {
  // Characters of the compiled-in table, so that names have readings.
  std::vector<std::string> characters;
  for (const char* p = jwbase::kPinyinSyllableTable; *p != '\0';) {
    p += std::char_traits<char>::length(p) + 1;
    for (; *p != '\0'; p += 3) {
      characters.emplace_back(p, 3);
    }
    ++p;
  }
  const char* given[] = {"Tom", "Anna", "Lee", "Zhang", "Maria", "Chen", "Sam", "Olivia"};
  const char* family[] = {"Smith", "Wong", "Garcia", "Liu", "Brown", "Huang", "Kim"};
  std::mt19937 random(7);
  std::vector<std::string> names;
  for (int i = 0; i < 5000; ++i) {
    std::string name;
    if (i % 2 == 0) {
      const int length = 2 + static_cast<int>(random() % 2);
      for (int k = 0; k < length; ++k) {
        name += characters[random() % characters.size()];
      }
    } else {
      name = std::string(given[random() % 8]) + " " + family[random() % 7];
    }
    names.push_back(name);
  }
  return names;
}

void BM_MatchNamePinyin5000(benchmark::State& state) {
  const std::vector<std::string> names = MixedNames();
  (void)jwbase::GetPinyinTable();  // loaded on the first search, outside the measurement
  for (auto _ : state) {
    int matches = 0;
    for (const auto& name : names) {
      matches += jwbase::MatchNamePinyin(name, "zhs") ? 1 : 0;
    }
    benchmark::DoNotOptimize(matches);
  }
}

BENCHMARK(BM_MatchNamePinyin5000)->Unit(benchmark::kMillisecond);

void BM_MatchNamePinyinRunOfOneInitial(benchmark::State& state) {
  std::string name;
  for (int i = 0; i < 40; ++i) {
    name += "行";
  }
  const std::string query = std::string(22, 'h') + "q";
  (void)jwbase::GetPinyinTable();
  for (auto _ : state) {
    benchmark::DoNotOptimize(jwbase::MatchNamePinyin(name, query));
  }
}

BENCHMARK(BM_MatchNamePinyinRunOfOneInitial)->Unit(benchmark::kMicrosecond);

}  // namespace
