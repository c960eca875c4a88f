// The readers of single values: what a skin author writes for each kind and how it becomes
// the value. None follows references; the resolution in the store runs around them.

#include "base/conversions.h"
#include "base/hsi_color.h"
#include "skin/color_text.h"
#include "skin/colorize_hook.h"
#include "skin/data_loader.h"

#include <QByteArray>

#include <array>
#include <charconv>
#include <cstdint>
#include <string_view>

namespace jwbase {

namespace {

// Solid images are sized from skin numbers, and skins come from the update server too; an image
// beyond these bounds is refused (every one read stays cached for the life of the process).
constexpr int64_t kMaxSolidImageSide = 8192;
// 4 << 20 is 4,194,304 pixels, 16 MiB at four bytes each. An image can meet the side limit and
// still fail this one: 2048 x 2048 passes, 8192 x 8192 does not.
constexpr int64_t kMaxSolidImagePixels = 4 << 20;

// Reads N numbers out of `text` and hands them to `make`; false, without calling it, unless
// all were there.
template <size_t N, class Make>
bool ReadNumbers(std::string text, Make&& make) {
  // The numbers are collected first, so a text with too few of them leaves the caller's value
  // untouched. Each scan takes its number off the front of text, which is this call's own copy.
  std::array<int, N> values{};
  for (int& value : values) {
    if (!ScanLeadingInt(text, value)) {
      return false;
    }
  }
  make(values);
  return true;
}

struct LogcWord {
  std::string_view word;
  ui::PosAxis::Align align;
};
// In the order they are tried. The three special sizes keep the two low bits of the
// framework's values: 0 centre, 3 size, 2 right.
constexpr std::array<LogcWord, 10> kLogcWords{{
    {"center", ui::PosAxis::Align::kCenter},
    {"middle", ui::PosAxis::Align::kCenter},
    {"left", ui::PosAxis::Align::kLeft},
    {"right", ui::PosAxis::Align::kRight},
    {"top", ui::PosAxis::Align::kLeft},
    {"bottom", ui::PosAxis::Align::kRight},
    {"size", ui::PosAxis::Align::kSize},
    {"minsize", ui::PosAxis::Align::kCenter},
    {"maxsize", ui::PosAxis::Align::kSize},
    {"stdsize", ui::PosAxis::Align::kRight},
}};

ui::SpotImage Colorized(ui::SpotImage image) {
  image.image = skin::ColorizeImage(image.image);
  return image;
}

}  // namespace

bool DataLoader::ParseBool(const std::string& key, bool& out) {
  if (key.empty()) {
    return ParseBool("bool", out);
  }
  std::string text;
  if (!GetText(key, text) || (text != "true" && text != "false")) {
    return false;
  }
  out = text == "true";
  return true;
}

bool DataLoader::ParseInt(const std::string& key, int& out) {
  std::string text;
  if (!GetText(key, text) || text.empty()) {
    return false;
  }
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  // "+5" reads as 5. In "+-5" and in a lone "+" the plus stays, and from_chars then refuses the
  // text.
  if (*begin == '+' && end - begin > 1 && begin[1] != '-') {
    ++begin;  // from_chars takes "-" only; one sign in all
  }
  int value = 0;
  const auto result = std::from_chars(begin, end, value);
  // The number must be the whole text: "12px" stops before the end and fails, and a value too
  // large for int sets ec.
  if (result.ec != std::errc() || result.ptr != end) {
    return false;
  }
  out = value;
  return true;
}

bool DataLoader::ParseByte(const std::string& key, unsigned char& out) {
  std::string text;
  if (!GetText(key, text) || text.size() != 1) {
    return false;
  }
  // The byte is the character itself, not a number: "7" gives 55, and "10" has two characters and
  // is refused above.
  out = static_cast<unsigned char>(text[0]);
  return true;
}

bool DataLoader::ParseText(const std::string& key, std::string& out) { return GetText(key, out); }

bool DataLoader::ParseString(const std::string& key, QString& out) {
  if (key.empty()) {
    return ParseString("String", out);
  }
  std::string text;
  if (!GetText(key, text)) {
    return false;
  }
  out = QString::fromStdString(text);
  return true;
}

bool DataLoader::ParseSize(const std::string& key, QSize& out) {
  return ReadNumbers<2>(GetText(key.empty() ? "Size" : key),
                        [&](const auto& n) { out = QSize(n[0], n[1]); });
}

bool DataLoader::ParsePoint(const std::string& key, QPoint& out) {
  return ReadNumbers<2>(GetText(key.empty() ? "Point" : key),
                        [&](const auto& n) { out = QPoint(n[0], n[1]); });
}

bool DataLoader::ParseRect(const std::string& key, QRect& out) {
  // The four numbers are two corners, not a corner and a size: 10, 20, 30, 40 has its right edge
  // at 30 and, as QRect counts both edges, a width of 21.
  return ReadNumbers<4>(GetText(key.empty() ? "Rect" : key),
                        [&](const auto& n) { out.setCoords(n[0], n[1], n[2], n[3]); });
}

bool DataLoader::ParseLogc(const std::string& key, skin::Logc& out) {
  const std::string text = GetText(key);
  if (text.empty()) {
    return false;
  }
  std::string_view rest = text;
  auto align = ui::PosAxis::Align::kLeft;
  bool matched = false;
  for (const LogcWord& word : kLogcWords) {
    // "left[5,30]" matches "left" and leaves "[5,30]", giving kLeft, 5, 30. The text must be
    // longer than the word, so a bare "left" matches nothing and is refused below.
    if (rest.size() > word.word.size() && rest.starts_with(word.word)) {
      align = word.align;
      rest.remove_prefix(word.word.size());
      matched = true;
      break;
    }
  }
  if (!matched && !rest.starts_with('[')) {
    return false;
  }
  return ReadNumbers<2>(std::string(rest), [&](const auto& n) {
    out = skin::Logc{align, n[0], n[1]};
  });
}

bool DataLoader::ParseLogPos(const std::string& key, skin::LogPos& out) {
  if (key.empty()) {
    return ParseLogPos("LogPos", out);
  }
  if (!HasKey(key)) {
    return false;
  }
  // Both axes are read before the test; joining the reads directly with || would skip y whenever x
  // was found.
  const bool x = ReadMember(key + ".x", out.x);
  const bool y = ReadMember(key + ".y", out.y);
  if (x || y) {
    return true;
  }
  constexpr auto kLeft = ui::PosAxis::Align::kLeft;
  QRect rect;
  // In this short form the last two numbers are extents, not corners: 10, 20, 100, 30 gives x
  // {kLeft, 10, 100} and y {kLeft, 20, 30}. Four numbers are tried before two, because ParsePoint
  // would accept the first two of four and drop the extents.
  if (ParseRect(key, rect)) {
    out.x = skin::Logc{kLeft, rect.left(), rect.right()};
    out.y = skin::Logc{kLeft, rect.top(), rect.bottom()};
    return true;
  }
  QPoint point;
  if (ParsePoint(key, point)) {
    out.x = skin::Logc{kLeft, point.x(), 0};
    out.y = skin::Logc{kLeft, point.y(), 0};
    return true;
  }
  return false;
}

bool DataLoader::ParseLayoutDirection(const std::string& key, skin::LayoutDirection& out) {
  if (key.empty()) {
    return ParseLayoutDirection("LayoutDirection", out);
  }
  std::string text;
  if (!GetText(key, text)) {
    return false;
  }
  using skin::LayoutDirection;
  if (text == "left") {
    out = LayoutDirection::kLeft;
  } else if (text == "top") {
    out = LayoutDirection::kTop;
  } else if (text == "right") {
    out = LayoutDirection::kRight;
  } else if (text == "bottom") {
    out = LayoutDirection::kBottom;
  } else {
    return false;
  }
  return true;
}

bool DataLoader::IsNoColorize(const std::string& key) { return GetOnce<bool>(key + "-nocolorize"); }

bool DataLoader::ParseColor(const std::string& key, QColor& out) {
  std::string text = GetText(key);
  if (text.empty()) {
    text = key;  // a colour written in place of the key
  }
  std::string_view value = text;
  // An @ in front marks a colour that is not recoloured, and so does a true value at the key with
  // "-nocolorize" added.
  const bool fixed = value.starts_with('@');
  while (value.starts_with('@')) {
    value.remove_prefix(1);
  }
  QColor color;
  if (!skin::ParseColorText(value, color)) {
    return false;
  }
  out = fixed || IsNoColorize(key) ? color : skin::ColorizeColor(color);
  return true;
}

bool DataLoader::ParseImage(const std::string& key, ui::SpotImage& out) {
  std::set<std::string> chain;
  return ParseImageChain(key, out, chain);
}

bool DataLoader::ParseImageChain(const std::string& key, ui::SpotImage& out,
                                 std::set<std::string>& chain) {
  // The chain holds the keys already visited. If A's text names B and B's names A, the second
  // insert of A fails and the lookup ends instead of recursing for ever.
  if (key.empty() || !chain.insert(key).second) {
    return false;
  }
  std::string name = key;
  int x1 = -1;
  int y1 = -1;
  int x2 = -1;
  int y2 = -1;
  if (const auto bracket = key.find('['); bracket != std::string::npos && bracket > 0) {
    name = key.substr(0, bracket);
    std::string numbers = key.substr(bracket);
    // Two numbers set the first spot and four set both; a third alone is ignored, and with fewer
    // than two the coordinates stay at -1, which means no spot.
    std::array<int, 4> n{-1, -1, -1, -1};
    size_t count = 0;
    while (count < n.size() && ScanLeadingInt(numbers, n[count])) {
      ++count;
    }
    if (count >= 2) {
      x1 = n[0];
      y1 = n[1];
    }
    if (count == 4) {
      x2 = n[2];
      y2 = n[3];
    }
  }
  if (name.front() == '#') {
    return ParseSolidImage(name, x1, y1, x2, y2, out);
  }
  if (name.front() == '@') {
    // With a spot given, the file is fetched through the cache under its bare name, which the code
    // below this branch decodes. The spots go onto a copy, so one file can serve several keys with
    // different spots.
    if (x1 >= 0 && y1 >= 0) {
      ui::SpotImage image = GetOnce<ui::SpotImage>(name);
      image.hot_spot = QPoint(x1, y1);
      image.second_spot = x2 >= 0 && y2 >= 0 ? QPoint(x2, y2) : QPoint(0, 0);
      out = image;
      return true;
    }
    std::string bytes;
    if (!Read(name.substr(1), bytes)) {
      return file_image_fallback_ && file_image_fallback_(name.substr(1), out);
    }
    QImage decoded = QImage::fromData(QByteArray::fromStdString(bytes));
    if (decoded.isNull()) {
      return false;
    }
    out = ui::SpotImage{decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied)};
    return true;
  }
  const std::string text = GetText(key);
  if (text.empty()) {
    return false;
  }
  // A text that starts with @ names a file whose image is kept as it is; a bare file name takes
  // the route below and is recoloured unless the key forbids it.
  if (text.front() == '@') {
    const ui::SpotImage& image = GetOnce<ui::SpotImage>(text);
    if (image.IsEmpty()) {
      return false;
    }
    out = image;
    return true;
  }
  const ui::SpotImage& image = GetOnce<ui::SpotImage>("@" + text);
  // The text gave no image as a file name, so it is tried as a key of its own. That is also how a
  // # colour written as a key's text gets to ParseSolidImage.
  if (image.IsEmpty()) {
    return text != key && ParseImageChain(text, out, chain);
  }
  out = IsNoColorize(key) ? image : Colorized(image);
  return true;
}

bool DataLoader::ParseSolidImage(const std::string& text, int x1, int y1, int x2, int y2,
                                 ui::SpotImage& out) {
  uint32_t pixel = 0;
  if (!ParseHexColor(text, pixel)) {
    return false;
  }
  ui::SpotImage solid;
  int64_t width = 2;
  int64_t height = 2;
  if (x1 >= 0 && y1 >= 0) {
    const bool second = x2 >= 0 && y2 >= 0;
    // Two middle pixels are added to the margins: x1 = 3 and x2 = 5 give a width of 10, with the
    // spots on columns 3 and 4. Without a second spot x1 counts on both sides, giving 8. The sums
    // are 64-bit so that numbers near the int limit cannot overflow before the bounds check.
    width = int64_t{x1} + (second ? x2 : x1) + 2;
    height = int64_t{y1} + (second ? y2 : y1) + 2;
    solid.hot_spot = QPoint(x1, y1);
    if (second) {
      solid.second_spot = QPoint(x1 + 1, y1 + 1);
    }
  }
  if (width > kMaxSolidImageSide || height > kMaxSolidImageSide ||
      width * height > kMaxSolidImagePixels) {
    return false;  // like any text the reader cannot read
  }
  solid.image = QImage(static_cast<int>(width), static_cast<int>(height),
                       QImage::Format_ARGB32_Premultiplied);
  solid.image.fill(pixel);  // the pixel value as written, unconverted
  out = solid;
  return true;
}

bool DataLoader::ParseComposedImage(const std::string& key, ui::Look& out) {
  std::string text = GetText(key);
  if (text.empty()) {
    text = key;
  }
  if (text.empty()) {
    return false;
  }
  // "null" succeeds with an empty look, which a caller can tell from a failed read.
  if (text == "null") {
    out = ui::Look();
    return true;
  }
  ui::Look look;
  bool found = false;
  QColor color;
  if (text.front() == '#' && ParseColor(key, color)) {
    look = ui::Look(color);
    found = true;
  }
  ui::SpotImage image;
  // The image is tried even when a colour was read, and replaces it if it can be read; otherwise
  // the colour alone is enough for success.
  if (ParseImage(key, image)) {
    look = ui::Look(image);
  } else if (!found) {
    return false;
  }
  ui::SpotImage over;
  if (ReadMember(key + ".with", over)) {
    look = ui::Look::With(look, over);
  }
  out = look;
  return true;
}

}  // namespace jwbase
