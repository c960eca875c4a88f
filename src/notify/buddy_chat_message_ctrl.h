#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;

namespace ui {
class RichTextView;
}

namespace jwtalk {

class HeadImageLoader;
class BuddyChatMessageData;

// The content of a chat toast: the friend's head image and "<name> send message to you".
// A click anywhere opens the conversation and then runs WhenAction, which the chat toast
// sets. Built only for a friend in the contact list (ok()).
class BuddyChatMessageCtrl : public QWidget {
 public:
  explicit BuddyChatMessageCtrl(BuddyChatMessageData* record, QWidget* parent = nullptr);
  ~BuddyChatMessageCtrl() override;
  // Its fixed size: the toast's list sizes its item by the hint.
  [[nodiscard]] QSize sizeHint() const override { return size(); }

  [[nodiscard]] bool ok() const { return ok_; }
  [[nodiscard]] QLabel* head_image() const { return head_; }
  [[nodiscard]] ui::RichTextView* text_line() const { return text_; }

  std::function<void()> WhenAction;

  void OnOverlayClick();

 private:
  BuddyChatMessageData* record_;  // not owned
  bool ok_ = false;
  std::unique_ptr<HeadImageLoader> head_loader_;
  QLabel* head_ = nullptr;
  ui::RichTextView* text_ = nullptr;
};

}  // namespace jwtalk
