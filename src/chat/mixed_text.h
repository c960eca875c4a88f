#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QPainter;

namespace jwtalk {

// An emoticon of the one-line status texts: the code written in the text (":)", "(B)") and
// the picture that stands for it.
struct MixedFace {
  std::string code;
  QImage picture;
};

// The 38 emoticons in the order they are looked for: the eight ":)" … ":a" faces of the WebIcon2
// list, then each WebIcon picture from the last to the first as "(NAME)" and "(name)" (a name
// like "b_gsilk" gives "(B)" and "(b)"). Built on first use; UI thread.
[[nodiscard]] const std::vector<MixedFace>& GetMixedFaceTable();

// One piece of a mixed text: a run of text, a picture, or (neither) a line break.
struct MixedItem {
  [[nodiscard]] static MixedItem Text(std::string_view text);
  [[nodiscard]] static MixedItem Picture(const QImage& picture);

  std::string text;
  QImage picture;

  [[nodiscard]] bool IsLineBreak() const { return text.empty() && picture.isNull(); }
  [[nodiscard]] const QString& WideText() const;

 private:
  mutable std::optional<QString> wide_;  // made on first use
};

// A text laid out in lines of text runs and emoticon pictures, measured and painted in a font
// and ink, on a paper when one is set. UI thread.
class MixedText {
 public:
  // Parses `text` (UTF-8) into items. Without `keep_line_breaks` the lines run on as one,
  // joined by blanks; with it every line feed is a line break. Answers true.
  bool SetText(std::string_view text, bool keep_line_breaks);
  // The widest line and the sum of the line heights.
  [[nodiscard]] QSize GetSize() const;
  // Paints the lines into `r`, spread evenly over its height when it is higher than they are;
  // `text_flags` go to the text drawing. Answers the width and height used.
  QSize Paint(QPainter& painter, const QRect& r, int text_flags) const;

  [[nodiscard]] const std::vector<MixedItem>& items() const { return items_; }

  QFont font;
  QColor ink = Qt::black;
  std::optional<QColor> paper;

 private:
  struct Line {
    QSize size{0, 0};          // width: the sum of the items' widths; height: the highest
    std::vector<QSize> items;  // the sizes of its items, in order
  };

  void AddEmoticons(std::string_view text, size_t first_entry);
  [[nodiscard]] std::vector<Line> SplitLines() const;

  std::vector<MixedItem> items_;
};

}  // namespace jwtalk
