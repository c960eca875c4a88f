#pragma once

#include <QWidget>

#include <memory>
#include <string>

class QLabel;

namespace ui {
class RichTextView;
}

namespace jwtalk {

class HeadImageLoader;
class BuddyShowOnlineData;

// The content of a friend-online toast: head image and "<name> is online", the name a link.
// A click on the name or the head opens the conversation and closes the toast. Built only for
// a friend in the contact list (ok()).
class BuddyShowOnlineCtrl : public QWidget {
 public:
  explicit BuddyShowOnlineCtrl(BuddyShowOnlineData* record, QWidget* parent = nullptr);
  ~BuddyShowOnlineCtrl() override;
  // Its fixed size: the toast's list sizes its item by the hint.
  [[nodiscard]] QSize sizeHint() const override { return size(); }

  [[nodiscard]] bool ok() const { return ok_; }
  [[nodiscard]] QLabel* head_image() const { return head_; }
  [[nodiscard]] ui::RichTextView* name_line() const { return name_; }

  void OnOpenChat(const std::string& link);

 private:
  BuddyShowOnlineData* record_;  // not owned
  bool ok_ = false;
  std::unique_ptr<HeadImageLoader> head_loader_;
  QLabel* head_ = nullptr;
  ui::RichTextView* name_ = nullptr;
};

}  // namespace jwtalk
