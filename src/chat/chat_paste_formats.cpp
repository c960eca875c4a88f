/*
 * Turns clipboard data of two foreign formats into ordered pieces of UTF-16 text. Both parsers
 * walk the bytes with one index, test for an element's opening at that index and jump behind the
 * element once it is read. They differ on unexpected input: the rich-edit parser keeps what it has
 * gathered, while the HTML parser gives up the whole fragment with nullopt. Pictures are stepped
 * over in both, and emoticon numbers become codes through one fixed table.
 */
#include "chat/chat_paste_formats.h"

#include "ui/utf16.h"

#include <array>
#include <charconv>
#include <utility>

namespace jwtalk {
namespace {

constexpr std::string_view kElement = "<EditElement type=\"";
constexpr std::string_view kTextEnd = "]]></EditElement>";
// From the type digit to the text, the path and the number of the three element types.
constexpr std::size_t kTextSkip = 12;
// The skips are counted from the type digit and include it, so digit + skip is the first character
// of the value.
constexpr std::size_t kPathSkip = 13;
constexpr std::size_t kFaceSkip = 17;
// What closes a picture and an emoticon element after the closing quote of its value.
constexpr std::size_t kPathClose = 28;
constexpr std::size_t kFaceClose = 40;

// The other messenger's emoticon numbers with the codes inserted for them, in index order; a
// number missing here takes index 0.
constexpr std::array<std::pair<int, const char16_t*>, 105> kForeignFaces{{
    {14, u"/wx"},    {1, u"/pz"},      {2, u"/se"},     {3, u"/fd"},     {4, u"/dy"},
    {5, u"/ll"},     {6, u"/hx"},      {7, u"/bz"},     {8, u"/shui"},   {9, u"/dk"},
    {10, u"/gg"},    {11, u"/fn"},     {12, u"/tp"},    {13, u"/cy"},    {0, u"/jy"},
    {15, u"/ng"},    {16, u"/kuk"},    {17, u"/lengh"}, {18, u"/zk"},    {19, u"/tuu"},
    {20, u"/tx"},    {21, u"/ka"},     {22, u"/baiy"},  {23, u"/am"},    {24, u"/jie"},
    {25, u"/kun"},   {26, u"/jk"},     {27, u"/lh"},    {28, u"/hanx"},  {29, u"/db"},
    {30, u"/fendou"}, {31, u"/zhm"},   {32, u"/yiw"},   {33, u"/xu"},    {34, u"/yun"},
    {35, u"/zhem"},  {36, u"/shuai"},  {37, u"/kl"},    {38, u"/qiao"},  {39, u"/zj"},
    {97, u"/ch"},    {98, u"/kb"},     {99, u"/gz"},    {100, u"/qd"},   {101, u"/huaix"},
    {102, u"/zhh"},  {103, u"/yhh"},   {104, u"/hq"},   {105, u"/bs"},   {106, u"/wq"},
    {107, u"/kk"},   {108, u"/yx"},    {109, u"/qq"},   {110, u"/xia"},  {111, u"/kel"},
    {112, u"/cd"},   {89, u"/xig"},    {113, u"/pj"},   {114, u"/lq"},   {115, u"/pp"},
    {60, u"/kf"},    {61, u"/fan"},    {46, u"/zt"},    {63, u"/mg"},    {64, u"/dx"},
    {116, u"/sa"},   {66, u"/xin"},    {67, u"/xs"},    {53, u"/dg"},    {54, u"/shd"},
    {55, u"/zhd"},   {56, u"/dao"},    {57, u"/zq"},    {117, u"/pch"},  {59, u"/bb"},
    {75, u"/yl"},    {74, u"/ty"},     {69, u"/lw"},    {49, u"/yb"},    {76, u"/qiang"},
    {77, u"/ruo"},   {78, u"/ws"},     {79, u"/shl"},   {118, u"/bq"},   {119, u"/gy"},
    {120, u"/qt"},   {121, u"/cj"},    {122, u"/aini"}, {123, u"/bu"},   {124, u"/hd"},
    {42, u"/aiq"},   {85, u"/fw"},     {43, u"/tiao"},  {41, u"/fad"},   {86, u"/oh"},
    {125, u"/zhq"},  {126, u"/kt"},    {127, u"/ht"},   {128, u"/tsh"},  {129, u"/hsh"},
    {130, u"/jd"},   {131, u"/jw"},    {132, u"/xw"},   {133, u"/zuotj"}, {134, u"/youtj"},
}};

// from_chars leaves `value` at -1 when the text has no number, and -1 is in no entry, so such
// input takes the fallback as an unknown number does. "13" gives "/cy"; "200" gives the front
// entry, "/wx".
std::u16string ForeignFaceCode(std::string_view number) {
  int value = -1;
  std::from_chars(number.data(), number.data() + number.size(), value);
  for (const auto& [face, code] : kForeignFaces) {
    if (face == value) {
      return code;
    }
  }
  return kForeignFaces.front().second;
}

}  // namespace

// Bytes outside an element are passed one at a time, so text between elements does no harm and
// gives no piece.
std::vector<std::u16string> ParseRichEditFormat(std::string_view data) {
  // Without a zero byte find gives npos, and substr then keeps the whole data.
  data = data.substr(0, data.find('\0'));
  std::vector<std::u16string> pieces;
  std::size_t at = 0;
  while (at < data.size()) {
    if (data.compare(at, kElement.size(), kElement) != 0) {
      ++at;
      continue;
    }
    const std::size_t digit = at + kElement.size();
    if (digit >= data.size()) {
      break;
    }
    const char type = data[digit];
    if (type == '0') {
      const std::size_t start = digit + kTextSkip;
      const std::size_t end = start <= data.size() ? data.find(kTextEnd, start) : data.npos;
      if (end == data.npos) {
        break;  // a text without its end marker gives nothing
      }
      pieces.push_back(ui::Utf8ToWide(data.substr(start, end - start)));
      at = end + kTextEnd.size();
    } else if (type == '1' || type == '2') {
      const std::size_t start = digit + (type == '1' ? kPathSkip : kFaceSkip);
      const std::size_t quote = start <= data.size() ? data.find('"', start) : data.npos;
      const std::size_t close = type == '1' ? kPathClose : kFaceClose;
      // The npos test has to come first: npos + close would wrap round to a small number and pass
      // the size test. An element that ends exactly at the end of the data is still accepted.
      if (quote == data.npos || quote + close > data.size()) {
        break;
      }
      if (type == '2') {
        pieces.push_back(ForeignFaceCode(data.substr(start, quote - start)));
      }
      at = quote + close;
    } else {
      // An unknown type is not skipped as a whole; the search for the next opening goes on right
      // behind the digit's position.
      ++at;
    }
  }
  return pieces;
}

// An empty fragment gives an empty list, which is not the same as nullopt. The fragment
// "\na<br>b\n" gives the pieces "a", "\n" and "b".
std::optional<std::vector<std::u16string>> ParseHtmlFragment(std::string_view data) {
  constexpr std::string_view kStart = "<!--StartFragment-->";
  constexpr std::string_view kPicture = "<img src=\"file:///";
  constexpr std::size_t kOpeningTag = 6;
  std::size_t at = data.find(kStart);
  if (at == data.npos) {
    return std::nullopt;
  }
  at += kStart.size();
  if (at >= data.size()) {
    return std::nullopt;
  }
  if (data[at] == '\n') {
    ++at;
  } else if (data[at] == '<') {
    // The tag is skipped by length alone, six characters as in "<span>".
    at += kOpeningTag;
  } else {
    return std::nullopt;
  }
  std::vector<std::u16string> pieces;
  // The size test must stay in front: the tag skip above can step past the end, where compare
  // would throw.
  while (at < data.size() && data[at] != '\n' && data.compare(at, 2, "</") != 0) {
    if (data.compare(at, 4, "<br>") == 0) {
      pieces.emplace_back(u"\n");
      at += 4;
    } else if (data.compare(at, kPicture.size(), kPicture) == 0) {
      const std::size_t quote = data.find('"', at + kPicture.size());
      // The closing ">" is looked for behind the closing quote, so a ">" inside the path does not
      // end the tag early.
      const std::size_t close = quote == data.npos ? data.npos : data.find('>', quote);
      if (close == data.npos) {
        return std::nullopt;
      }
      at = close + 1;
    } else if (data[at] == '<') {
      return std::nullopt;
    } else {
      // The character at `at` is neither "<" nor a line feed here, so `end` lies beyond `at` and
      // the loop moves on.
      std::size_t end = data.find_first_of("<\n", at);
      if (end == data.npos) {
        end = data.size();
      }
      pieces.push_back(ui::Utf8ToWide(data.substr(at, end - at)));
      at = end;
    }
  }
  return pieces;
}

}  // namespace jwtalk
