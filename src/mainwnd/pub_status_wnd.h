#pragma once

#include "ctrls/button.h"
#include "ctrls/face_select.h"
#include "ctrls/key_ctrl.h"
#include "ctrls/nc_window.h"
#include "ctrls/prompt.h"
#include "ctrls/static_text.h"
#include "ctrls/text_labels.h"
#include "ctrls/user_image.h"
#include "mainwnd/status_edit.h"

#include <functional>
#include <memory>
#include <string>

namespace jwtalk {

class CFriendAtWnd;
class MainWndClient;

// The small top-most window in which the user writes a status and publishes it: the editor
// with its @-mentions (up to 420 measured characters), a counter against the limit of 140, the
// own head picture, the emoticon picker and Publish. It never closes itself: every close
// request goes through WhenClose to its owner, which may ask first. The owner shows it with
// Show(); the posts go out on the Client's pool. UI thread.
class PubStatusWnd : public ctrls::NcWindow, public ctrls::PromptOwner {
 public:
  static constexpr int kStatusLimit = 140;
  static constexpr int kEditorLimit = 420;
  static constexpr int kCounterDelayMs = 50;

  // `text` (UTF-8) fills the editor, all of it selected.
  PubStatusWnd(MainWndClient& client, const std::string& text);
  ~PubStatusWnd() override;

  // A top-level window without owner, on top of the others, the editor with the focus.
  void Show();

  // (ask, for_new): close the window, after a question when `ask`.
  std::function<void(bool ask, bool for_new)> WhenClose;
  // The outcome of a publish, on the UI thread once the service has answered (or at once when
  // the post could not go out), also after the window has gone: whether the post went through
  // and the text it carried. Taken as it stands when Publish runs; the owner binds it (see
  // ShowPublishOutcome) and guards against its own end.
  std::function<void(bool ok, const std::string& text)> WhenPublished;

  void UpdateCounter();
  void UpdateCounterLater();
  // The keys that reach the window: Enter and Ctrl+Enter publish a text of 1 to 140; Escape
  // with any modifier, Ctrl+W and Alt+C ask to close. True when the key was taken.
  bool Key(int qt_key, Qt::KeyboardModifiers modifiers);
  void AskClose();
  [[nodiscard]] bool IsTextEmpty() const;
  // The Publish action; the forward window replaces it.
  virtual void Publish();
  void InsertFace(int index);
  void HideFacePicker();
  void ToggleFacePicker();
  void TypeAt();

  [[nodiscard]] StatusEditor& editor() { return editor_; }
  [[nodiscard]] ctrls::Button& publish_button() { return publish_; }
  [[nodiscard]] ctrls::Button& face_button() { return face_; }
  [[nodiscard]] ctrls::Button& at_button() { return at_; }
  [[nodiscard]] ctrls::StaticText& counter() { return counter_; }
  [[nodiscard]] ctrls::StaticText& limit_label() { return limit_; }
  [[nodiscard]] ctrls::ShadowText& title() { return title_; }
  [[nodiscard]] UserImageCtrl& head() { return head_; }
  [[nodiscard]] CFriendAtWnd& mentions() { return *at_wnd_; }
  [[nodiscard]] FaceSelect* face_picker() const { return picker_.get(); }
  [[nodiscard]] bool length_ok() const { return length_ok_; }

 protected:
  // Posts `text` to the user's own feed on the Client's pool; WhenPublished hears the outcome.
  void PostToOwnFeed(const std::string& text);

  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  // Places the parts and sizes and centres the window; the forward window adds its own.
  virtual void Layout();

  MainWndClient& client_;

 private:
  ctrls::ShadowText title_;
  ctrls::ZoomImageCtrl caption_icon_;
  ctrls::Button face_;
  ctrls::Button publish_;
  ctrls::StaticText counter_;
  skin::TextStyle counter_ink_{QColor(0, 0, 0), QColor(0, 0, 0)};
  ctrls::StaticText limit_;
  StatusEditor editor_;
  std::unique_ptr<CFriendAtWnd> at_wnd_;
  std::unique_ptr<FaceSelect> picker_;
  bool length_ok_ = true;
  UserImageCtrl head_;
  ctrls::Button at_;
};

// What the user sees of a publish's outcome: a status that went out becomes the own status
// (the main panel's line shows it); a failure says so in a balloon. The text of a failed post
// is the owner's to keep for its next window.
void ShowPublishOutcome(MainWndClient& client, bool ok, const std::string& text);

}  // namespace jwtalk
