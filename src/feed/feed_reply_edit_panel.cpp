/*
 * Takes a comment from the first focus to the owner's callbacks. That focus may open the emoticon
 * picker through a zero-delay callback; Enter or the button leads to Submit, which checks the
 * text, hands it over, then clears the input and its reply target. A flag reset by a timer spaces
 * the comments out. The timer callbacks hold a plain pointer to the panel, so the destructor has
 * to cancel them.
 */
#include "feed/feed_reply_edit_panel.h"

#include "appdata/translation_catalogue.h"
#include "config/config_impl.h"
#include "config/user_config_manager.h"
#include "contacts/contacts_client.h"
#include "ctrls/async_head.h"
#include "ctrls/prompt.h"
#include "feed/feed_views_client.h"
#include "notify/face_select_with_reply_sig.h"
#include "storage/jid_convert.h"
#include "ui/ctrl_pos.h"
#include "ui/key_codes.h"
#include "ui/time_callback.h"

#include <QKeyEvent>

#include <algorithm>

namespace jwtalk {
namespace {

enum Timer : int { kSendingTimer = 1, kFaceSelectTimer = 2 };

// Set to 1 when the user closes the picker by hand and to 0 when they open it by hand; 1 stops the
// automatic opening.
constexpr char kFaceSelectManualKey[] = "main.faceselect-manual";

bool IsBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
  });
}

QString Tr(const char* key) { return QString::fromStdString(appdata::Translate(key)); }

}  // namespace

FeedReplyEditPanel::FeedReplyEditPanel(QWidget* parent) : QWidget(parent) {
  option_.hide();
  button_.setText(Tr("Comment"));
  // Submit is virtual, so these callbacks reach an overriding panel's version too.
  button_.WhenAction = [this] { Submit(); };
  edit_.WhenEnter = [this] { Submit(); };
  edit_.WhenSubmit = [this] { Submit(); };
  edit_.WhenEditSignature = [] {};
  // The input's own focus callback, not the key wrapper's of the same name.
  edit_.FeedReplyEdit::WhenFocus = [this](bool gained) { OnEditFocus(gained); };
  LayoutStandard();
}

FeedReplyEditPanel::~FeedReplyEditPanel() { ui::KillAllTimeCallbacks(this); }

void FeedReplyEditPanel::SetClient(FeedViewsClient* client) {
  client_ = client;
  edit_.SetClient(client);
  const std::string self = client->GetContactsClient().GetOwnJid();
  head_ = new AsyncHeadCtrl(client->GetHeadCtrlClient(), JidTextToUid(self), 32, this);
  head_->show();
  option_.setChecked(false);
  option_.hide();
  LayoutStandard();
}

// The other parts keep their places until one of the layout methods runs again.
void FeedReplyEditPanel::DeleteHead() {
  delete head_;
  head_ = nullptr;
}

// With a head, which spans 6 to 38, the input starts at 44. The button ends at 105 + 28 = 133,
// just inside the 135 of GetStdSize.
void FeedReplyEditPanel::LayoutStandard() {
  if (head_ != nullptr) {
    ui::Pos(*head_).LeftPos(6, 32).TopPos(25, 32);
  }
  ui::Pos(edit_).HSizePos(head_ != nullptr ? 44 : 4, 6).TopPos(26, 70);
  ui::Pos(button_).RightPos(6, 76).TopPos(105, 28);
  ui::Pos(option_).LeftPos(head_ != nullptr ? 44 : 4, 160).TopPos(110, 18);
}

void FeedReplyEditPanel::LayoutCompact() {
  if (head_ != nullptr) {
    ui::Pos(*head_).LeftPos(6, 40).TopPos(0, 40);
  }
  ui::Pos(edit_).HSizePos(head_ != nullptr ? 56 : 6, 9).TopPos(2, 76);
  ui::Pos(button_).RightPos(10, 76).TopPos(85, 28);
  ui::Pos(option_).LeftPos(head_ != nullptr ? 56 : 6, 160).TopPos(90, 18);
}

void FeedReplyEditPanel::Submit() {
  const std::string text = edit_.GetCommentText();
  if (WhenText) WhenText(text);
  if (text.empty()) {
    return;
  }
  if (IsBlank(text)) {
    ctrls::ShowPromptOKText(this, Tr("Please input something before you submit!"));
    return;
  }
  if (sending_) {
    ctrls::ShowPromptOKText(this, Tr("You have sent too many comments in a short time, please "
                                     "wait a while to send comment again."));
    return;
  }
  sending_ = true;
  // Decides what WhenSend gets: if the user edited the prefix away, the target is dropped, and uid
  // 0 goes out with an empty prefix and the whole text.
  edit_.CheckReplyPrefix();
  // A separate copy, so that `text` stays unsigned for WhenOptionSend: "ok" with the signature
  // "Bye" is sent as "ok Bye".
  std::string comment = text;
  if (client_ != nullptr) {
    UserConfigManager& config = client_->GetContactsClient().GetUserConfig();
    const std::string signature = config.GetString("reply.sig");
    if (config.GetBool("sig.enable") && !signature.empty()) {
      comment += " " + signature;
    }
  }
  if (WhenSend) WhenSend(edit_.reply_to_uid(), edit_.GetReplyPrefix(), comment);
  if (option_.isChecked() && WhenOptionSend) WhenOptionSend(text);
  // A submit during the pause returns further up, so it does not extend the pause.
  ui::SetTimeCallback(
      this, kSendPauseMs, [this] { sending_ = false; }, kSendingTimer);
  edit_.ClearText();
  edit_.ClearReplyTo();
  edit_.update();
}

// Starts no pause and keeps the reply target, so each submit hands the text over again.
void FeedShareReplyPanel::Submit() {
  if (WhenText) WhenText(edit().GetCommentText());
}

void FeedReplyEditPanel::ToggleFaceSelect(bool manual) {
  if (edit_.face_select() != nullptr) {
    if (manual) jwbase::AppConfig().SetValue(kFaceSelectManualKey, 1);
    edit_.CloseFaceSelect();
    return;
  }
  if (manual) jwbase::AppConfig().SetValue(kFaceSelectManualKey, 0);
  if (FaceSelectWithReplySig* faces = edit_.GetFaceSelect()) {
    faces->Follow(/*repeating=*/false);
    faces->show();  // may move the focus, and with it close the picker (later)
  }
}

void FeedReplyEditPanel::OnEditFocus(bool gained) {
  if (!gained) {
    // The picker is the input's own pop-up: a window system that activates it as it shows
    // takes the focus from here, and the picker stays.
    if (!edit_.IsFaceSelectActive()) {
      edit_.CloseFaceSelect();
    }
    return;
  }
  if (!autoOpenFaceSelect_) {
    return;
  }
  // Used up even when the setting then prevents the opening, so a panel tries this at most once.
  autoOpenFaceSelect_ = false;
  int manual = 0;
  (void)jwbase::AppConfig().GetValue(kFaceSelectManualKey, manual);
  if (manual != 1 && edit_.face_select() == nullptr) {
    // After the focus event: the picker is a window of its own.
    ui::SetTimeCallback(
        this, 0, [this] { ToggleFaceSelect(false); }, kFaceSelectTimer);
  }
}

// Handles Enter presses that reach the panel itself, such as those a child ignored and Qt passed
// up; Key_Enter is the keypad's.
void FeedReplyEditPanel::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    Submit();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace jwtalk
