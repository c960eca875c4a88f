// The chat window's notices: notice lines, the remarks at opening, the group topic and
// caption, availability with its panel, and the chat states the window sends.

#include "appdata/translation_catalogue.h"
#include "chat/buddy_item_muc.h"
#include "chat/chat_dock_window.h"
#include "chat/chat_session.h"
#include "chat/chat_window.h"
#include "chat/conversation.h"
#include "chat/show_recommend_im.h"
#include "config/config_impl.h"
#include "storage/buddy.h"
#include "storage/data_manager.h"
#include "ui/time_callback.h"

#include <QDateTime>
#include <QKeyEvent>

namespace jwtalk {
namespace {

constexpr int kPausedTimer = 3;
// Milliseconds from a key press to the paused state.
constexpr int kPausedDelayMs = 4000;
// In bytes: 256 pass. In UTF-8, 85 three-byte characters take 255 and fit, while 86 take 258 and
// do not.
constexpr size_t kMaxTopic = 256;

}  // namespace

void ChatWindow::ShowInfoLine(const std::string& text) {
  ShowLine(text, session_.GetInfoFormat(), Spacing::kNotice);
}

// Two formats share one line: the label is in the awake format, the text in the info format, and
// the line ends only after both.
void ChatWindow::ShowRemark(const std::string& text) {
  SetSpacing(Spacing::kNotice);
  history_.SetFormat(session_.GetAwakeFormat());
  history_.AppendText(appdata::Translate("Remind:"));
  history_.SetFormat(session_.GetInfoFormat());
  history_.AppendText(text);
  history_.EndLine(true);
}

void ChatWindow::ShowOpeningRemarks() {
  // ShowMessage sets this flag when it shows delayed messages, so a window that already opened
  // with those gets no remark.
  if (conversation_.IsGroup() || offline_header_shown_) {
    return;
  }
  DataManager& data = session_.client().GetDataManager();
  const Buddy* buddy = data.FindBuddy(conversation_.jid);
  // At most one remark is shown, and the order decides which: an offline stranger gets the offline
  // remark, not the stranger one. A peer who is not a known buddy counts as offline.
  if (buddy == nullptr || buddy->GetShow() <= 1) {
    ShowRemark(appdata::Translate(
        "He/she is offline or away from keyboard, may not able to reply now"));
  } else if (data.IsStrangerJid(buddy->jid)) {
    ShowRemark(session_.DisplayName(buddy->jid.BareJid()) +
               appdata::Translate(" is unfriend with you, sending the number of messages is "
                                  "restricted. Non-Star users are prohibited from chatting with "
                                  "strangers."));
  } else if (!buddy->IsDesktopClient()) {
    ShowRecommendation(appdata::Translate("Website online friends may receive the message with a "
                                          "short delay"));
  }
}

void ChatWindow::ShowRecommendation(const std::string& text) {
  SetSpacing(Spacing::kNotice);
  history_.SetFormat(session_.GetAwakeFormat());
  history_.AppendText(appdata::Translate("Remind:"));
  history_.SetFormat(session_.GetInfoFormat());
  history_.AppendText(text);
  history_.SetFormat(session_.GetLinkFormat());
  // The history takes ownership of the link object. The link is given this window's editor, so it
  // must not be used after the editor is gone.
  history_.AppendLink(
      std::make_unique<ShowRecommendIM>(appdata::Translate("Recommended Zarn to him/her"), input_));
  history_.EndLine(true);
}

// --- Topic and caption ---

bool ChatWindow::SetTopic(const std::string& topic) {
  if (!conversation_.IsGroup()) {
    return false;
  }
  if (topic.size() > kMaxTopic) {
    ShowInfoLine(appdata::Translate("The theme is too long, modify failed."));
    // Puts the old topic back in the line in place of the refused text.
    ShowTopic();
    return false;
  }
  if (topic == conversation_.topic) {
    return false;
  }
  // The conversation and the data manager each keep the topic, so both are updated together.
  conversation_.topic = topic;
  session_.client().GetDataManager().SetMucSubject(conversation_.jid.BareJid(), topic);
  ShowTopic();
  return true;
}

void ChatWindow::ShowTopic() {
  // A room without a topic yet holds the placeholder as its topic; the line shows it as its
  // placeholder, which goes when the user begins to edit.
  const bool none = conversation_.topic == kTopicPlaceholder;
  topic_.SetStatusText(none ? QString() : QString::fromStdString(conversation_.topic));
}

void ChatWindow::OnTopicCommitted(const std::string& text) {
  // An edit of a room without a topic that leaves the line empty changes nothing.
  if (text.empty() && conversation_.topic == kTopicPlaceholder) {
    ShowTopic();
    return;
  }
  // An unchanged or refused topic stops here, so leaving the line without an edit sends nothing.
  if (!SetTopic(text)) {
    return;
  }
  Message subject(conversation_.kind);
  subject.from = session_.GetSelfBuddy()->jid;
  subject.to = conversation_.jid.BareJid();
  subject.subject = text;
  subject.time = QDateTime::currentSecsSinceEpoch();
  // The topic is already applied locally by now; the notice confirms only that the message was
  // sent.
  if (session_.SendMessage(conversation_, subject)) {
    ShowInfoLine(appdata::Translate("您将会话主题设定为 : ") + text);
  }
}

void ChatWindow::SendTopic() {
  // The placeholder must not go out, or others would receive it as a real topic.
  if (!conversation_.IsGroup() || conversation_.topic == kTopicPlaceholder) {
    return;
  }
  Message subject(conversation_.kind);
  subject.from = session_.GetSelfBuddy()->jid;
  subject.to = conversation_.jid.BareJid();
  subject.subject = conversation_.topic;
  subject.time = QDateTime::currentSecsSinceEpoch();
  (void)session_.SendMessage(conversation_, subject);
}

// Builds the caption from up to two members whose JIDs are kept between calls. With a JID in
// changed, only that one is offered; with an empty string the member list is searched.
void ChatWindow::UpdateCaption(const std::string& changed) {
  const net::Jid self = session_.GetSelfBuddy()->jid;
  // Fills the first free slot and ignores a JID that is already in the first one. Filled slots are
  // not replaced, so the names in the caption stay the same as more people join.
  const auto offer = [this](const std::string& jid) {
    if (caption_names_[0].empty()) {
      caption_names_[0] = jid;
    } else if (caption_names_[1].empty() && jid != caption_names_[0]) {
      caption_names_[1] = jid;
    }
  };
  if (!changed.empty()) {
    if (!net::Jid(changed).BareEquals(self)) {
      offer(changed);
    }
  } else {
    int looked_at = 0;
    for (const auto& [jid, member] : conversation_.members) {
      if (net::Jid(jid).BareEquals(self)) {
        continue;
      }
      offer(jid);
      // Two members other than the user fill both slots. With the user, A, B and C in that order
      // and both slots empty, C is not looked at and the caption reads "Chatting with A,B others".
      if (++looked_at == 2) {
        break;
      }
    }
  }
  std::string caption = appdata::Translate("Group chat");
  if (!caption_names_[0].empty()) {
    caption = appdata::Translate("Chatting with ") + MemberName(caption_names_[0]);
    if (!caption_names_[1].empty()) {
      caption += "," + MemberName(caption_names_[1]);
    }
    caption += appdata::Translate(" others");
  }
  // The stored title, the label and the dock window must agree, so each caption change goes to all
  // three.
  session_.client().GetDataManager().SetMucTitle(conversation_.jid.BareJid(), caption);
  name_.setText(QString::fromStdString(caption));
  name_.setToolTip(name_.text());
  if (dock_ != nullptr) {
    dock_->OnCaptionChanged(this);
  }
}

// --- Availability ---

void ChatWindow::SetAvailable(bool available, const std::string& reason) {
  // Send reads this flag, so it holds even where the disabled controls are bypassed.
  available_ = available;
  input_.SetReadOnly(!available);
  input_.setEnabled(available);
  // An available chat still needs something in the editor before the button works.
  send_.setEnabled(available && !input_.IsEmpty());
  // Leaving the line ends an edit; a room that cannot be used takes no new topic.
  topic_.setEnabled(available);
  if (available) {
    disable_panel_.hide();
    return;
  }
  disable_panel_.SetMessage(reason.empty() ? QString::fromStdString(
                                                 appdata::Translate("Chat unavailable"))
                                           : QString::fromStdString(reason));
  disable_panel_.raise();
  disable_panel_.show();
  // A given reason also goes into the history, where it stays after the panel is hidden; the
  // default text appears only on the panel.
  if (!reason.empty()) {
    ShowInfoLine(reason);
  }
}

// --- Chat states ---

void ChatWindow::SetChatState(int state) {
  const PumpState pump = session_.client().GetPumpState();
  // Without a connection the state is not recorded either, so the same state can still be sent
  // once the connection is back.
  if (state == chat_state_sent_ || pump == PUMP_CLOSED || pump == PUMP_RECONNECTING) {
    return;
  }
  // Recorded before the checks below, so a state held back by them counts as sent and is not tried
  // again until the state changes.
  chat_state_sent_ = state;
  if (!conversation_.IsGroup()) {
    const Buddy* buddy = session_.client().GetDataManager().FindBuddy(conversation_.jid);
    // A known peer whose show value is below 3 is sent no chat states; a peer who is not a known
    // buddy still is.
    if (buddy != nullptr && buddy->GetShow() < 3) {
      return;
    }
  }
  // The default of the setting is the application's, not the user's.
  if (!jwbase::AppConfig().GetBool("chat.chatstates")) {
    return;
  }
  Message message(conversation_.kind);
  message.state = state;
  message.from = session_.GetSelfBuddy()->jid;
  message.to = conversation_.jid;
  // Only state 6 has a body. The other states go out without one, which is how ShowMessage tells
  // them from ordinary messages.
  if (state == 6) {
    message.body = appdata::Translate("[The other sent to the splash screen]");
  }
  (void)session_.SendMessage(conversation_, message);
}

void ChatWindow::OnTypingKey(const QKeyEvent& key) {
  // Ctrl and Alt combinations are shortcuts, not typing, even when they produce a character.
  const bool printable = !key.text().isEmpty() && key.text().at(0).isPrint() &&
                         !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier));
  // Qt numbers the left, up, right and down keys consecutively, so this range is exactly those
  // four.
  const bool arrow = key.key() >= Qt::Key_Left && key.key() <= Qt::Key_Down;
  // The first typing key sends state 1. While that state stands, further keys go on to the timer,
  // which sends state 2; the next typing key then sends 1 again.
  if ((printable || arrow) && chat_state_sent_ != 1) {
    SetChatState(1);
    return;
  }
  ui::SetTimeCallback(this, kPausedDelayMs, [this] { SetChatState(2); }, kPausedTimer);
}

void ChatWindow::OnBuddyUpdated(Buddy* buddy, DataChangeType change) {
  if (buddy == nullptr || change != kDataChanged) {
    return;
  }
  if (!conversation_.IsGroup()) {
    // Bare comparison, so an update matches whichever resource the conversation's JID names.
    if (buddy->jid.BareEquals(conversation_.jid)) {
      UpdatePeerHeader();
    }
    return;
  }
  if (BuddyItemMuc* row = FindMember(buddy)) {
    row->Refresh();
  }
}

void ChatWindow::OnBuddyChanged(Buddy* buddy, Group* /*group*/, DataChangeType change) {
  if (buddy == nullptr || change != kDataChanged) {
    return;
  }
  // The caption holds names, but the slots hold JIDs. Rebuilding with no changed member keeps the
  // slots and looks the names up again; one match is enough.
  for (const std::string& name : caption_names_) {
    if (!name.empty() && buddy->jid.BareEquals(net::Jid(name))) {
      UpdateCaption({});
      return;
    }
  }
}

}  // namespace jwtalk
