#pragma once

#include "feed/table_ctrl.h"
#include "social/feed.h"
#include "ui/size_change_source.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

namespace jwtalk {

// One comment under a story, rendered from its template into a story row laid out at the
// width of the story's kind: the HTML form when it has an HTML template or no template at all,
// else the rich-text form; "-" when rendering fails. Its height is quantized in steps of 13
// (50 .. 297); when a picture in it changes that height, the list that holds it hears of it.
// UI thread.
class FeedReplyTableCtrl : public TableCtrl, public ui::SizeChangeSource {
 public:
  FeedReplyTableCtrl(const FeedReply& reply, bool not_self, QWidget* parent = nullptr);

  [[nodiscard]] const FeedReply& reply() const { return reply_; }
  // The tick of its creation.
  [[nodiscard]] uint32_t created() const { return created_; }
  [[nodiscard]] bool confirmed() const { return reply_.text.empty(); }
  [[nodiscard]] int layout_width() const { return layout_width_; }

  [[nodiscard]] QSize GetStdSize() const;
  [[nodiscard]] QSize sizeHint() const override { return GetStdSize(); }
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;

  // A link clicked in any of the row's cells, as written.
  std::function<void(const std::string& link)> WhenLink;

 private:
  FeedReply reply_;
  uint32_t created_;
  int layout_width_;
};

// A line of text centred in its place, drawn as a label draws it, without a label's own
// machinery: a comment list holds hundreds of rows, each with one of these.
class FloorNumberText final : public QWidget {
 public:
  explicit FloorNumberText(QWidget* parent);
  void SetText(const QString& text);
  [[nodiscard]] const QString& text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
};

// A comment row with its floor number ("3楼") in the top-right corner; stored comments are
// numbered, pending and fetched ones are not.
class FeedReplyAddTableCtrl final : public FeedReplyTableCtrl {
 public:
  FeedReplyAddTableCtrl(const FeedReply& reply, bool not_self, QWidget* parent = nullptr);

  // 0 shows nothing.
  void SetNumber(int n);
  [[nodiscard]] QString number_text() const { return number_.text(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  FloorNumberText number_{this};
  int number_shown_ = 0;
};

}  // namespace jwtalk
