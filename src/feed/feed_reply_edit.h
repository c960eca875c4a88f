#pragma once

#include "chat/chat_edit.h"
#include "net/sigslot.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace jwtalk {

class FaceSelectWithReplySig;
class FeedViewsClient;

// The reply prefix of a comment to `name`: the translated "Comment", the name and "：".
[[nodiscard]] std::string MakeReplyPrefix(const std::string& name);

// The input of a comment box: the chat input with a reply target, whose prefix stands at the
// start of the text, and the emoticon picker with the user's reply signature below it, which
// exists only while it is shown. Enter is left to its owner: Shift+Enter and Ctrl+Enter break
// the line. UI thread.
class FeedReplyEdit : public ChatEdit, public sigslot::has_slots<> {
 public:
  explicit FeedReplyEdit(QWidget* parent = nullptr);
  ~FeedReplyEdit() override;

  // Also follows the user's reply signature, for the open picker.
  virtual void SetClient(FeedViewsClient* client);

  // Replaces the prefix of the present target at the start of the text by the prefix of the
  // new one (none for uid 0 or less), keeping what follows; the cursor goes behind it.
  void SetReplyTo(int64_t uid, const std::string& name);
  // The text without the present target's prefix.
  [[nodiscard]] std::string GetCommentText() const;
  // The present target's prefix; empty without a target.
  [[nodiscard]] std::string GetReplyPrefix() const;
  // Drops the target when the user edited its prefix away.
  void CheckReplyPrefix();
  [[nodiscard]] int64_t reply_to_uid() const { return replyToUid; }
  [[nodiscard]] const std::string& reply_to_name() const { return replyToName; }
  void ClearReplyTo();

  [[nodiscard]] std::string GetText() const;
  void SetText(const std::string& text);

  // Inserts the code of emoticon `index` at the cursor; an index outside the table does nothing.
  void InsertEmoticon(int index);
  // The open picker, opened (not yet shown) when there is none. Needs the client.
  FaceSelectWithReplySig* GetFaceSelect();
  [[nodiscard]] FaceSelectWithReplySig* face_select() const { return faceSelect.get(); }
  // Hides the picker now and deletes it once the event loop is back: a focus or activation
  // change that closes it may still be working on it.
  void CloseFaceSelect();
  // Whether the picker is the active window (a window system may activate it when it shows).
  [[nodiscard]] bool IsFaceSelectActive() const;
  // Refreshes the open picker's option and signature text.
  void ReloadSignature();
  void OnUserConfigChanged(const std::string& key, const std::string& value);

  std::function<void()> WhenSubmit;
  std::function<void()> WhenEditSignature;
  std::function<void(bool gained)> WhenFocus;

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  // The picker's deactivation: it closes unless the focus came back here.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::unique_ptr<FaceSelectWithReplySig> faceSelect;
  int64_t replyToUid = 0;
  std::string replyToName;
  FeedViewsClient* client = nullptr;  // not owned
};

}  // namespace jwtalk
