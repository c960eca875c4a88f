#pragma once

#include <QRect>
#include <QWidget>

#include <functional>
#include <string>

class QLabel;

namespace ui {
class RichTextView;
}

namespace jwtalk {

// A friend control for the record, or null when the friend is not in the contact list (the
// host then drops the record).
template <class Ctrl, class Record>
QWidget* MakeFriendCtrl(Record* record) {
  auto* ctrl = new Ctrl(record);
  if (!ctrl->ok()) {
    delete ctrl;
    return nullptr;
  }
  return ctrl;
}

// A transparent area that takes the clicks over it.
class ClickArea : public QWidget {
 public:
  ClickArea(QWidget* parent, std::function<void()> on_click);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::function<void()> on_click_;
};

// A line of QTF text inside a notification control: no frame, no scroll bars, the parent's
// background showing through.
ui::RichTextView* MakeQtfLineCtrl(QWidget* parent, const QRect& rect, const std::string& qtf);
// The label of a head image; a HeadImageLoader fills it.
QLabel* MakeHeadImageCtrl(QWidget* parent, const QRect& rect);

}  // namespace jwtalk
