/*
 * Holds the emoticon table and the linear searches over it and over id-text tables. An emoticon's
 * index is its position in the table, which differs from its QQ face number; the two lookups by
 * face number convert from one to the other. The tables are constant, so nothing here needs a lock
 * or an order of calls.
 */
#include "appdata/static_tables.h"

#include <algorithm>

namespace appdata {

// Reordering rows changes the emoticon indexes. Rows missing against kEmoticonCount would still
// compile, as entries with an empty shortcut and face 0.
const std::array<EmoticonShortcut, kEmoticonCount>& EmoticonShortcuts() {
  static constexpr std::array<EmoticonShortcut, kEmoticonCount> kTable = {{
      {u"/wx", 14},     {u"/pz", 1},     {u"/se", 2},     {u"/fd", 3},      {u"/dy", 4},
      {u"/ll", 5},      {u"/hx", 6},     {u"/bz", 7},     {u"/shui", 8},    {u"/dk", 9},
      {u"/gg", 10},     {u"/fn", 11},    {u"/tp", 12},    {u"/cy", 13},     {u"/jy", 0},
      {u"/ng", 15},     {u"/kuk", 16},   {u"/lengh", 17}, {u"/zk", 18},     {u"/tuu", 19},
      {u"/tx", 20},     {u"/ka", 21},    {u"/baiy", 22},  {u"/am", 23},     {u"/jie", 24},
      {u"/kun", 25},    {u"/jk", 26},    {u"/lh", 27},    {u"/hanx", 28},   {u"/db", 29},
      {u"/fendou", 30}, {u"/zhm", 31},   {u"/yiw", 32},   {u"/xu", 33},     {u"/yun", 34},
      {u"/zhem", 35},   {u"/shuai", 36}, {u"/kl", 37},    {u"/qiao", 38},   {u"/zj", 39},
      {u"/ch", 97},     {u"/kb", 98},    {u"/gz", 99},    {u"/qd", 100},    {u"/huaix", 101},
      {u"/zhh", 102},   {u"/yhh", 103},  {u"/hq", 104},   {u"/bs", 105},    {u"/wq", 106},
      {u"/kk", 107},    {u"/yx", 108},   {u"/qq", 109},   {u"/xia", 110},   {u"/kel", 111},
      {u"/cd", 112},    {u"/xig", 89},   {u"/pj", 113},   {u"/lq", 114},    {u"/pp", 115},
      {u"/kf", 60},     {u"/fan", 61},   {u"/zt", 46},    {u"/mg", 63},     {u"/dx", 64},
      {u"/sa", 116},    {u"/xin", 66},   {u"/xs", 67},    {u"/dg", 53},     {u"/shd", 54},
      {u"/zhd", 55},    {u"/dao", 56},   {u"/zq", 57},    {u"/pch", 117},   {u"/bb", 59},
      {u"/yl", 75},     {u"/ty", 74},    {u"/lw", 69},    {u"/yb", 49},     {u"/qiang", 76},
      {u"/ruo", 77},    {u"/ws", 78},    {u"/shl", 79},   {u"/bq", 118},    {u"/gy", 119},
      {u"/qt", 120},    {u"/cj", 121},   {u"/aini", 122}, {u"/bu", 123},    {u"/hd", 124},
      {u"/aiq", 42},    {u"/fw", 85},    {u"/tiao", 43},  {u"/fad", 41},    {u"/oh", 86},
      {u"/zhq", 125},   {u"/kt", 126},   {u"/ht", 127},   {u"/tsh", 128},   {u"/hsh", 129},
      {u"/jd", 130},    {u"/jw", 131},   {u"/xw", 132},   {u"/zuotj", 133}, {u"/youtj", 134},
  }};
  return kTable;
}

// Face 14 gives index 0 and face 0 gives index 14. Face 40 is not listed and also gives 0, so a
// caller cannot tell it from face 14.
std::size_t EmoticonIndexOfQqFace(int qq_face) {
  const auto& table = EmoticonShortcuts();
  const auto found = std::find_if(table.begin(), table.end(), [qq_face](const auto& entry) {
    return entry.qq_face == qq_face;
  });
  return found == table.end() ? 0 : static_cast<std::size_t>(found - table.begin());
}

// The index is always within the table; an unknown face yields the shortcut of entry 0, "/wx".
std::u16string_view ShortcutOfQqFace(int qq_face) {
  return EmoticonShortcuts()[EmoticonIndexOfQqFace(qq_face)].shortcut;
}

// The end is recognised by the null text alone, whatever its id, so a table without that entry
// would be read past its end.
const char* LookupIdText(const IdText* table, int id) {
  for (const IdText* entry = table; entry->text; ++entry) {
    if (entry->id == id) {
      return entry->text;
    }
  }
  return nullptr;
}

}  // namespace appdata
