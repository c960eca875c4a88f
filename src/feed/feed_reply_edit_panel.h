#pragma once

#include "ctrls/mixins.h"
#include "ctrls/option.h"
#include "ctrls/pic_buttons.h"
#include "feed/feed_reply_edit.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

namespace jwtalk {

class AsyncHeadCtrl;
class FeedViewsClient;

// The comment box of story items, story windows and share dialogs: the user's head picture,
// the input and the "Comment" button. A submit checks the text, appends the user's reply
// signature and hands the comment to the owner, at most once per 2 s; the emoticon picker
// opens by itself on the first focus unless the user closed it by hand before. UI thread.
class FeedReplyEditPanel : public QWidget {
 public:
  using Edit = ctrls::EditKeyMouseCallBack<FeedReplyEdit>;
  static constexpr int kSendPauseMs = 2000;

  explicit FeedReplyEditPanel(QWidget* parent = nullptr);
  ~FeedReplyEditPanel() override;

  // Once, after construction: the head picture and the standard placement.
  virtual void SetClient(FeedViewsClient* client);
  // Removes and deletes the head picture (a box without one starts its input further left).
  void DeleteHead();

  virtual void Submit();
  void LayoutStandard();
  void LayoutCompact();
  // Closes an open picker, else opens and shows it; `manual` records the user's choice.
  void ToggleFaceSelect(bool manual);
  void OnEditFocus(bool gained);

  [[nodiscard]] QSize GetStdSize() const { return {100, 135}; }
  [[nodiscard]] QSize sizeHint() const override { return GetStdSize(); }

  [[nodiscard]] Edit& edit() { return edit_; }
  [[nodiscard]] const Edit& edit() const { return edit_; }
  [[nodiscard]] ctrls::Option& option() { return option_; }
  [[nodiscard]] ctrls::AnimatePicButton& button() { return button_; }
  [[nodiscard]] AsyncHeadCtrl* head() const { return head_; }
  [[nodiscard]] bool sending() const { return sending_; }

  // The owner posts the comment: the target's uid (0: none), its prefix and the text.
  std::function<void(int64_t reply_to_uid, const std::string& prefix, const std::string& text)>
      WhenSend;
  // The comment text at every submit, before any check.
  std::function<void(const std::string& text)> WhenText;
  // After a comment went out while the option is ticked: the text without the signature.
  std::function<void(const std::string& text)> WhenOptionSend;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  AsyncHeadCtrl* head_ = nullptr;  // a child, made by SetClient
  Edit edit_{this};
  ctrls::Option option_{this};
  ctrls::AnimatePicButton button_{this};
  bool sending_ = false;
  FeedViewsClient* client_ = nullptr;  // not owned
  bool autoOpenFaceSelect_ = true;
};

// The comment box of the share dialog, which relabels its button and takes the text itself: a
// submit only hands the comment (empty or not) to WhenText, and the text stays until the
// dialog closes.
class FeedShareReplyPanel final : public FeedReplyEditPanel {
 public:
  using FeedReplyEditPanel::FeedReplyEditPanel;
  void Submit() override;
};

}  // namespace jwtalk
