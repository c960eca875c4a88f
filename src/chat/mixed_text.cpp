#include "chat/mixed_text.h"

#include "appdata/image_lists.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cctype>

namespace jwtalk {

namespace {

std::vector<MixedFace> MakeMixedFaceTable() {
  std::vector<MixedFace> table;
  const appdata::ImageList& faces = appdata::WebIcon2();
  const char* const codes[] = {":)", "@_@", ":'(", ":o", ":@", ":(", ":-p", ":a"};
  for (int i = 0; i < 8; ++i) table.push_back({codes[i], faces.Get(i)});
  const appdata::ImageList& icons = appdata::WebIcon();
  for (int i = icons.GetCount() - 1; i >= 0; --i) {
    std::string name(icons.Item(i).name);
    if (name.size() > 2 && name[1] == '_') name.resize(1);
    std::string upper = "(" + name + ")";
    std::string lower = upper;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const QImage picture = icons.Get(i);
    table.push_back({std::move(upper), picture});
    table.push_back({std::move(lower), picture});
  }
  return table;
}

QSize TextSize(const QFont& font, const QString& text) {
  const QFontMetrics metrics(font);
  return {metrics.horizontalAdvance(text), metrics.height()};
}

}  // namespace

const std::vector<MixedFace>& GetMixedFaceTable() {
  static const std::vector<MixedFace> table = MakeMixedFaceTable();
  return table;
}

MixedItem MixedItem::Text(std::string_view text) {
  MixedItem item;
  item.text = std::string(text);
  return item;
}

MixedItem MixedItem::Picture(const QImage& picture) {
  MixedItem item;
  item.picture = picture;
  return item;
}

const QString& MixedItem::WideText() const {
  if (!wide_) wide_ = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  return *wide_;
}

bool MixedText::SetText(std::string_view text, bool keep_line_breaks) {
  items_.clear();
  size_t start = 0;
  for (size_t feed = text.find('\n'); feed != std::string_view::npos;
       feed = text.find('\n', start)) {
    const std::string_view line = text.substr(start, feed - start);
    if (!line.empty()) {
      AddEmoticons(keep_line_breaks ? std::string(line) : std::string(line) + " ", 0);
    }
    if (keep_line_breaks) items_.emplace_back();
    start = feed + 1;
  }
  AddEmoticons(text.substr(start), 0);
  return true;
}

// Each code is looked for in what the codes before it left; the text between two of its
// matches is searched only for the codes after it.
void MixedText::AddEmoticons(std::string_view text, size_t first_entry) {
  if (text.empty()) return;
  const std::vector<MixedFace>& table = GetMixedFaceTable();
  size_t p = 0;
  for (size_t i = first_entry; i < table.size(); ++i) {
    const std::string& code = table[i].code;
    for (size_t c = text.find(code, p); c != std::string_view::npos; c = text.find(code, p)) {
      if (p < c) AddEmoticons(text.substr(p, c - p), i + 1);
      items_.push_back(MixedItem::Picture(table[i].picture));
      p = c + code.size();
      if (p >= text.size()) return;
    }
  }
  items_.push_back(MixedItem::Text(text.substr(p)));
}

std::vector<MixedText::Line> MixedText::SplitLines() const {
  std::vector<Line> lines;
  Line line;
  for (const MixedItem& item : items_) {
    if (item.IsLineBreak()) {
      if (line.size.height() < 1) line.size = TextSize(font, QStringLiteral("M"));
      lines.push_back(std::move(line));
      line = Line();
      continue;
    }
    const QSize size = item.picture.isNull()
                           ? TextSize(font, item.WideText())
                           : QSize(item.picture.width() + 1, item.picture.height());
    line.items.push_back(size);
    line.size = {line.size.width() + size.width(), std::max(line.size.height(), size.height())};
  }
  if (line.size.height() > 0) lines.push_back(std::move(line));
  return lines;
}

QSize MixedText::GetSize() const {
  QSize total(0, 0);
  for (const Line& line : SplitLines()) {
    total = {std::max(total.width(), line.size.width()), total.height() + line.size.height()};
  }
  return total;
}

QSize MixedText::Paint(QPainter& painter, const QRect& r, int text_flags) const {
  if (paper) painter.fillRect(r, *paper);
  const std::vector<Line> lines = SplitLines();
  int total_height = 0;
  for (const Line& line : lines) total_height += line.size.height();
  const int gap = std::max(0, (r.height() - total_height) / (static_cast<int>(lines.size()) + 1));
  painter.save();
  painter.setFont(font);
  painter.setPen(ink);
  int width = 0;
  int y = gap;
  size_t line_index = 0;
  size_t in_line = 0;
  int x = 0;
  const auto end_line = [&] {
    width = std::max(width, x);
    if (line_index < lines.size()) y += lines[line_index].size.height() + gap;
    ++line_index;
    in_line = 0;
    x = 0;
  };
  for (const MixedItem& item : items_) {
    if (item.IsLineBreak()) {
      end_line();
      continue;
    }
    if (line_index >= lines.size() || in_line >= lines[line_index].items.size()) break;
    const int line_height = lines[line_index].size.height();
    const QSize size = lines[line_index].items[in_line++];
    if (!item.picture.isNull()) {
      painter.drawImage(r.left() + x, r.top() + y + (line_height - item.picture.height()) / 2,
                        item.picture);
    } else if (!item.text.empty()) {
      const QRect box(r.left() + x, r.top() + y + (line_height - size.height()) / 2, size.width(),
                      size.height());
      painter.drawText(box, text_flags, item.WideText());
    }
    x += size.width();
  }
  if (in_line > 0 || x > 0) end_line();
  painter.restore();
  return {width, y};
}

}  // namespace jwtalk
