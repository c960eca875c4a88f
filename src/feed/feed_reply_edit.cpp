#include "feed/feed_reply_edit.h"

#include "appdata/translation_catalogue.h"
#include "config/config_impl.h"
#include "config/user_config_manager.h"
#include "contacts/contacts_client.h"
#include "ctrls/face_select.h"
#include "feed/feed_views_client.h"
#include "notify/face_select_with_reply_sig.h"

#include <QApplication>
#include <QFocusEvent>
#include <QString>

namespace jwtalk {
namespace {

std::u16string ToUtf16(const std::string& text) {
  return QString::fromStdString(text).toStdU16String();
}

std::string ToUtf8(const std::u16string& text) {
  return QString::fromStdU16String(text).toStdString();
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return !prefix.empty() && text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::string MakeReplyPrefix(const std::string& name) {
  return appdata::Translate("Comment") + name + "\xEF\xBC\x9A";  // U+FF1A
}

FeedReplyEdit::FeedReplyEdit(QWidget* parent) : ChatEdit(parent) {
  // Plain Enter is the owner's (it sends); Shift+Enter and Ctrl+Enter break the line.
  enterBreaksLine = false;
}

FeedReplyEdit::~FeedReplyEdit() {
  if (faceSelect != nullptr) {
    faceSelect->removeEventFilter(this);
  }
}

void FeedReplyEdit::SetClient(FeedViewsClient* c) {
  client = c;
  jwbase::UserConfig().changed.disconnect(this);
  if (client != nullptr) {
    jwbase::UserConfig().changed.connect(this, &FeedReplyEdit::OnUserConfigChanged);
  }
}

std::string FeedReplyEdit::GetText() const { return ToUtf8(GetPlainText(0, -1)); }

void FeedReplyEdit::SetText(const std::string& text) {
  ClearText();
  Insert(0, ToUtf16(text));
  PlaceCaret(GetLength(), false);
}

std::string FeedReplyEdit::GetReplyPrefix() const {
  return replyToUid > 0 ? MakeReplyPrefix(replyToName) : std::string();
}

void FeedReplyEdit::SetReplyTo(int64_t uid, const std::string& name) {
  const std::string old_prefix = GetReplyPrefix();
  const std::string new_prefix = uid > 0 ? MakeReplyPrefix(name) : std::string();
  const std::u16string text = GetPlainText(0, -1);
  const std::u16string old16 = ToUtf16(old_prefix);
  const bool had_prefix = !old16.empty() && text.compare(0, old16.size(), old16) == 0;
  // Only the prefix is replaced, so that emoticon objects in the rest stay as they are.
  if (had_prefix) {
    Remove(0, static_cast<int>(old16.size()));
  }
  const std::u16string new16 = ToUtf16(new_prefix);
  Insert(0, new16);
  PlaceCaret(static_cast<int>(new16.size()), false);
  replyToUid = uid;
  replyToName = name;
  update();
}

std::string FeedReplyEdit::GetCommentText() const {
  const std::string text = GetText();
  const std::string prefix = GetReplyPrefix();
  return StartsWith(text, prefix) ? text.substr(prefix.size()) : text;
}

void FeedReplyEdit::CheckReplyPrefix() {
  if (replyToUid > 0 && !StartsWith(GetText(), GetReplyPrefix())) {
    replyToUid = 0;
  }
}

void FeedReplyEdit::ClearReplyTo() {
  replyToUid = 0;
  replyToName.clear();
}

void FeedReplyEdit::InsertEmoticon(int index) {
  const std::vector<std::string>& table = GetFaceTable();
  if (index < 0 || index >= static_cast<int>(table.size())) {
    return;
  }
  const std::u16string code = ToUtf16(table[static_cast<size_t>(index)]);
  InsertText(&code);
}

FaceSelectWithReplySig* FeedReplyEdit::GetFaceSelect() {
  if (faceSelect == nullptr && client != nullptr) {
    // A pop-up window of the input's: it goes with the input at the latest.
    faceSelect =
        std::make_unique<FaceSelectWithReplySig>(client->GetContactsClient().GetUserConfig(), this);
    faceSelect->WhenSelect = [this](int index) { InsertEmoticon(index); };
    faceSelect->WhenEditSignature = [this] {
      if (WhenEditSignature) WhenEditSignature();
    };
    // Over the input, as the chat window opens its own: the comment box sits at the bottom of
    // its window or list, and a picker under it would hang off the window. It opens under the
    // input only where the screen has no room above.
    faceSelect->SetAnchor(this, /*align_left=*/true, PickerSide::kAbove);
    faceSelect->installEventFilter(this);
    ReloadSignature();
  }
  return faceSelect.get();
}

void FeedReplyEdit::CloseFaceSelect() {
  if (faceSelect == nullptr) {
    return;
  }
  // Closed from a focus change, which the window system may be making in favour of the picker
  // itself: it is hidden at once and deleted once that change has finished.
  FaceSelectWithReplySig* closing = faceSelect.release();
  closing->WhenSelect = nullptr;
  closing->WhenEditSignature = nullptr;
  closing->removeEventFilter(this);
  closing->hide();
  closing->deleteLater();
}

bool FeedReplyEdit::IsFaceSelectActive() const {
  return faceSelect != nullptr && QApplication::activeWindow() == faceSelect.get();
}

bool FeedReplyEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched == faceSelect.get() && event->type() == QEvent::WindowDeactivate && !hasFocus()) {
    CloseFaceSelect();
  }
  return ChatEdit::eventFilter(watched, event);
}

void FeedReplyEdit::ReloadSignature() {
  if (faceSelect == nullptr || client == nullptr) {
    return;
  }
  faceSelect->ReloadOption();
  faceSelect->SetSignature(
      QString::fromStdString(client->GetContactsClient().GetUserConfig().GetString("reply.sig")));
}

void FeedReplyEdit::OnUserConfigChanged(const std::string& key, const std::string& /*value*/) {
  if (faceSelect == nullptr || client == nullptr) {
    return;
  }
  const UserConfigManager& config = client->GetContactsClient().GetUserConfig();
  if (key == config.MakeKey("reply.sig") || key == config.MakeKey("sig.enable")) {
    ReloadSignature();
  }
}

void FeedReplyEdit::focusInEvent(QFocusEvent* event) {
  ChatEdit::focusInEvent(event);
  if (WhenFocus) WhenFocus(true);
}

void FeedReplyEdit::focusOutEvent(QFocusEvent* event) {
  ChatEdit::focusOutEvent(event);
  if (WhenFocus) WhenFocus(false);
}

}  // namespace jwtalk
