// The reader's embedded objects: "@@type:cx&cy/ydelta" and the data in its three forms.

#include "ui/qtf_reader.h"
#include "ui/rich_object.h"

#include <QTextBlock>

#include <algorithm>
#include <cctype>

namespace ui::qtf {
namespace {

constexpr int kMaxObjectDots = 1000000;

}  // namespace

void Reader::ReadObject() {
  pos_ += 2;
  if (Peek() == '#') {
    // "@@#address;" names an object by its address in the running process. Text never
    // carries live addresses, so the shortcut is read and dropped, never followed.
    ++pos_;
    (void)ReadNumber();
    if (Peek() == ';') {
      ++pos_;
    }
    return;
  }
  RichObjectData object;
  while (std::isalnum(Peek()) || Peek() == '_') {
    object.type.push_back(input_[pos_++]);
  }
  if (Peek() == ':') {
    ++pos_;
  }
  const std::optional<int> cx = RequireNumber();
  if (!cx) {
    return;
  }
  if (Peek() == '&') {
    object.keep_ratio = true;
    ++pos_;
  } else if (Peek() == '*') {
    ++pos_;
  }
  const std::optional<int> cy = RequireNumber();
  if (!cy) {
    return;
  }
  if (Peek() == '/') {
    ++pos_;
    object.ydelta = std::clamp(ReadNumber(), -kMaxObjectDots, kMaxObjectDots);
  }
  object.size = QSize(std::clamp(*cx, 0, kMaxObjectDots), std::clamp(*cy, 0, kMaxObjectDots));
  object.data = ReadObjectData();
  object.zoom = zoom_;
  Flush();
  InsertRichObjectCharacter(cursor_, CreateRichObject(object), CurrentCharFormat());
  has_objects_ = true;
  cursor_.block().setUserState(kContentBlock);
  after_table_ = false;
}

QByteArray Reader::ReadObjectData() {
  QByteArray data;
  while (!AtEnd() && Peek() < 32) {
    ++pos_;
  }
  if (AtEnd()) {
    return data;
  }
  if (Peek() == '`') {
    // Text form: up to the next single grave accent; a doubled one stands for one.
    ++pos_;
    while (!AtEnd()) {
      const auto c = static_cast<unsigned char>(input_[pos_++]);
      if (c == '`') {
        if (Peek() != '`') {
          break;
        }
        ++pos_;
      }
      if (c >= 32) {
        data.append(static_cast<char>(c));
      }
    }
    return data;
  }
  if (Peek() == '(') {
    ++pos_;
    const std::size_t end = std::min(input_.find(')', pos_), input_.size());
    const std::string_view encoded = input_.substr(pos_, end - pos_);
    pos_ = std::min(end + 1, input_.size());
    return QByteArray::fromBase64(
        QByteArray(encoded.data(), static_cast<qsizetype>(encoded.size())));
  }
  // 7-bit groups: a header byte holding bit 7 of up to seven data bytes that follow; every
  // byte of a group has bit 7 set. The data ends at the first byte 32-127.
  const auto skip_controls = [this] {
    while (!AtEnd() && Peek() >= 1 && Peek() < 32) {
      ++pos_;
    }
  };
  for (skip_controls(); !AtEnd() && Peek() >= 128; skip_controls()) {
    const unsigned char header = Peek();
    ++pos_;
    for (int i = 0; i < 7; ++i) {
      skip_controls();
      if (AtEnd() || Peek() < 128) {
        break;
      }
      const unsigned char stored = (Peek() & 0x7F) | (((header >> i) & 1) << 7);
      data.append(static_cast<char>(stored));
      ++pos_;
    }
  }
  return data;
}

}  // namespace ui::qtf
