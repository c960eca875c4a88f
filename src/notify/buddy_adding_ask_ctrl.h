#pragma once

#include <QWidget>

#include <memory>

class QLabel;

namespace ctrls {
class Button;
}

namespace jwtalk {

class HeadImageLoader;
class BuddyAddingAskData;

// The content of a friend-request toast: "<name> added you as a friend" (a link that opens
// the conversation), the head image, and "Allow" and "Decline". Built only for a friend in
// the contact list (ok()).
class BuddyAddingAskCtrl : public QWidget {
 public:
  explicit BuddyAddingAskCtrl(BuddyAddingAskData* record, QWidget* parent = nullptr);
  ~BuddyAddingAskCtrl() override;
  // Its fixed size: the toast's list sizes its item by the hint.
  [[nodiscard]] QSize sizeHint() const override { return size(); }

  [[nodiscard]] bool ok() const { return ok_; }
  [[nodiscard]] ctrls::Button* allow() const { return allow_; }
  [[nodiscard]] ctrls::Button* decline() const { return decline_; }
  [[nodiscard]] QLabel* name_link() const { return name_; }
  [[nodiscard]] QLabel* head_image() const { return head_; }

  // Answers the request and dismisses the record (which is deleted): nothing may touch the
  // record afterwards, and a second click answers nothing.
  void OnReply(bool allow);

 private:
  BuddyAddingAskData* record_;  // not owned; null once answered
  bool ok_ = false;
  std::unique_ptr<HeadImageLoader> head_loader_;
  ctrls::Button* allow_ = nullptr;
  ctrls::Button* decline_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* head_ = nullptr;
};

}  // namespace jwtalk
