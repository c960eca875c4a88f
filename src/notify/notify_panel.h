#pragma once

#include "social/notification_query.h"
#include "ui/rich_text_view.h"

#include <QSize>
#include <QWidget>

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

namespace ctrls {
class AsyncImageCtrl;
}

namespace jwtalk {

// A line of rich text that acts as one button: a press runs WhenAction (no selection). No
// frame, no scroll bars, the row's background showing through.
class NotifyRichText : public ui::RichTextView {
 public:
  explicit NotifyRichText(QWidget* parent = nullptr);
  std::function<void()> WhenAction;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

// A row of the notification centre's list: a notification, or the date the rows below it share.
class NotifyPanelBase {
 public:
  virtual ~NotifyPanelBase() = default;
  [[nodiscard]] virtual bool IsDatePanel() const = 0;
};

// The local time of `seconds` since 1970; none when it cannot be converted.
[[nodiscard]] std::optional<std::tm> ToLocalTime(int64_t seconds);
// " 09:05": the hour and minute of a local time, as the rows and pop-ups show them.
[[nodiscard]] std::string ShortNotificationTime(const std::tm& local);
// The title cut to `units` UTF-16 units followed by "..." when it is longer (never inside a
// surrogate pair).
[[nodiscard]] std::string CutNotificationTitle(const std::string& title, int units);
// An address the head image may fetch: http and https ones only, whatever the reply said.
[[nodiscard]] bool IsPictureAddress(const std::string& address);

// A row builds its controls when it is first shown: a long list costs only the rows in view,
// and the pictures of rows nobody scrolls to are never fetched.
class LazyRow : public QWidget {
 public:
  using QWidget::QWidget;
  // The text control, built now if it was not yet.
  [[nodiscard]] NotifyRichText& text();
  // The QTF the text shows.
  [[nodiscard]] const std::string& qtf() const { return qtf_; }

 protected:
  void showEvent(QShowEvent* event) override;
  // Builds the text control at the row's text place, then the rest of the row.
  void Build();
  virtual void PlaceText(NotifyRichText& text) = 0;
  virtual void BuildMore() {}

  std::string qtf_;

 private:
  NotifyRichText* text_ = nullptr;  // a child
};

// One notification: the sender's picture, the title and the time it was updated; a click on the
// text asks for the notification's object. Without an item it is the list's placeholder that
// reads "No notification". UI thread.
class NotifyPanel : public LazyRow, public NotifyPanelBase {
 public:
  static constexpr QSize kStdSize{324, 50};
  static constexpr int kTitleUnits = 40;

  explicit NotifyPanel(const NotificationItem& item, QWidget* parent = nullptr);
  // The placeholder row.
  explicit NotifyPanel(QWidget* parent = nullptr);
  ~NotifyPanel() override;

  [[nodiscard]] bool IsDatePanel() const override { return false; }
  [[nodiscard]] QSize sizeHint() const override { return kStdSize; }
  [[nodiscard]] const NotificationItem& item() const { return item_; }
  // The sender's picture once the row was shown; none in the placeholder.
  [[nodiscard]] ctrls::AsyncImageCtrl* head() const { return head_; }

  std::function<void(const std::string& object_id, const std::string& link)> WhenClick;

 private:
  void PlaceText(NotifyRichText& text) override;
  void BuildMore() override;
  void OnTextClick();

  NotificationItem item_;
  bool placeholder_ = false;
  ctrls::AsyncImageCtrl* head_ = nullptr;  // a child
};

// The date row above the notifications of one day. UI thread.
class NotifyDatePanel : public LazyRow, public NotifyPanelBase {
 public:
  static constexpr QSize kStdSize{324, 20};

  explicit NotifyDatePanel(int64_t time, QWidget* parent = nullptr);

  [[nodiscard]] bool IsDatePanel() const override { return true; }
  [[nodiscard]] QSize sizeHint() const override { return kStdSize; }
  [[nodiscard]] int64_t time() const { return time_; }

 private:
  void PlaceText(NotifyRichText& text) override;

  int64_t time_;
};

}  // namespace jwtalk
