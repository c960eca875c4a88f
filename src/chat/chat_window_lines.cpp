// The chat window's lines: sending the input editor's content, showing received messages,
// chat states and the stored history, the diagnostic commands, notices and the topic.

#include "appdata/app_constants.h"
#include "appdata/translation_catalogue.h"
#include "base/stat_tool.h"
#include "chat/chat_jids.h"
#include "chat/chat_rich_objects.h"
#include "chat/chat_session.h"
#include "chat/chat_window.h"
#include "chat/clip_image.h"
#include "chat/clip_inserter.h"
#include "chat/conversation.h"
#include "chat/history_text.h"
#include "config/user_config_manager.h"
#include "social/short_time.h"
#include "storage/buddy.h"
#include "storage/data_manager.h"
#include "ui/utf16.h"

#include <QDateTime>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace jwtalk {
namespace {

// Compared with std::string::size(), so it counts bytes: 3072 are sent, 3073 are refused.
constexpr size_t kMaxTextForm = 3072;

// The time of a line: "hh:mm:ss", with the date in front when asked.
std::string TimeText(int64_t seconds, bool with_date) {
  const QDateTime t = LocalTimeFromSeconds(seconds);
  char text[40];
  if (with_date) {
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.date().year(),
                  t.date().month(), t.date().day(), t.time().hour(), t.time().minute(),
                  t.time().second());
  } else {
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.time().hour(), t.time().minute(),
                  t.time().second());
  }
  return text;
}

// Only spaces and newlines count as blank. An empty string gives false, which is what lets Send
// read the first character of the text later on.
bool HasReadableText(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c != ' ' && c != '\n'; });
}

}  // namespace

void ChatWindow::SetSpacing(Spacing spacing) {
  switch (spacing) {
    case Spacing::kHeader:
      history_.SetParagraphSpacing(5, 0, 0);
      break;
    case Spacing::kBody:
      history_.SetParagraphSpacing(3, 0, 2);
      break;
    case Spacing::kNotice:
      history_.SetParagraphSpacing(2, 0, 0);
      break;
  }
}

// Spacing and format are set before the text is appended, and again for each line, so a line does
// not depend on what the line before it left behind.
void ChatWindow::ShowLine(const std::string& text, const ChatFormat& format, Spacing spacing) {
  SetSpacing(spacing);
  history_.SetFormat(format);
  history_.AppendText(text);
  history_.EndLine(true);
}

// With the date rule off the header shows the time alone, as for messages just sent. With it on,
// TimeNeedsDate decides whether the date goes in front.
void ChatWindow::ShowHeader(const std::string& name, const ChatFormat& name_format, int64_t time,
                            bool with_date_rule) {
  SetSpacing(Spacing::kHeader);
  history_.SetFormat(name_format);
  history_.AppendText(name + " ");
  history_.SetFormat(session_.GetTimeFormat());
  history_.AppendText(TimeText(time, with_date_rule && TimeNeedsDate(time)));
  history_.EndLine(true);
}

void ChatWindow::ShowStatus(const std::string& text, int ms) {
  status_bar_.ShowFor(QString::fromStdString(text), ms);
}

// --- Sending ---

void ChatWindow::Send() {
  // The button is disabled as well while the chat is unavailable, but this check covers each way
  // of reaching Send.
  if (!available_) {
    return;
  }
  // This object belongs to the session, and ShowMessage and ShowHistoryAtOpen fill the same one.
  // What it holds is good only until the next fill, so finish with it before showing anything else
  // through it.
  ChatData& content = session_.GetChatData();
  std::vector<ChatEdit::Object> objects;
  const std::u16string text = input_.GetRange(0, input_.GetLength(), objects);
  std::vector<QVariant> values;
  values.reserve(objects.size());
  for (const ChatEdit::Object& object : objects) {
    // A null object still takes a slot, as an invalid QVariant, so that values and objects keep
    // the same indexes.
    values.push_back(object != nullptr ? RichObjectValue(*object) : QVariant());
  }
  content.FromRichText(text, values);
  if (content.IsEmpty()) {
    return;
  }
  content.format = session_.GetFontFormat();
  const std::string text_form = content.GetText();
  // The checks run on the text form, before a message is built. A refused message stays in the
  // editor, where the user can change it.
  if (!HasReadableText(text_form)) {
    ShowLine(appdata::Translate("The message does not contain readable text, can not be sent."),
             session_.GetErrFormat(), Spacing::kHeader);
    return;
  }
  if (text_form.size() > kMaxTextForm) {
    ShowLine(appdata::Translate("The message length exceeds the limit, failed to send."),
             session_.GetErrFormat(), Spacing::kHeader);
    return;
  }
  const Buddy* self = session_.GetSelfBuddy();
  Message message(conversation_.kind);
  message.from = self->jid;
  // A group message goes to the room's bare address; a one-to-one message goes to the peer's JID
  // as the conversation holds it.
  message.to = conversation_.IsGroup() ? conversation_.jid.BareJid() : conversation_.jid;
  message.body = text_form;
  message.param = content.GetParam();
  message.time = QDateTime::currentSecsSinceEpoch();

  UserConfigManager& config = session_.client().GetUserConfig();
  // Text that starts with a slash but is not a known command falls through and is sent as an
  // ordinary message. A known command is answered in the history and is not sent.
  if (config.GetBool("chat.parse-command") && text_form.front() == '/') {
    if (std::string out; RunCommand(text_form, out)) {
      ShowHeader(text_form, session_.GetSelfNameFormat(), message.time, false);
      history_.SetParagraphValue(5);
      ShowLine(conversation_.GetJidText() + "\n" + out, session_.GetDefaultFormat(),
               Spacing::kBody);
      content.Clear();
      return;
    }
  }
  // A copy, because a failed send clears the shared content before the loop at the end goes
  // through the parts.
  const std::vector<ChatPart> parts = content.parts;
  if (session_.SendMessage(conversation_, message)) {
    ShowHeader(self->GetDisplayName(), session_.GetSelfNameFormat(), message.time, false);
    SetSpacing(Spacing::kBody);
    content.Render(history_);
    jwbase::StatToolWithTimeEx& stat = jwbase::GetStatTool();
    stat.SetParam(std::string(appdata::UsageReportKeys::kChat), 1);
    stat.Report();
    // The editor is cleared only after a successful send; on failure the text stays there for
    // another try.
    input_.ClearText();
    OnInputChanged(false);
    // SetChatState skips a state equal to the last one sent. Going back to 0 lets the next key
    // press announce typing again.
    chat_state_sent_ = 0;
  } else {
    ShowFailedSend(text_form);
    content.Clear();
  }
  input_.setFocus();
  for (const ChatPart& part : parts) {
    // Pasted pictures are written to files whether or not the send succeeded. The result is
    // ignored: a failed save does not change the outcome of the send.
    if (part.tag == "/clip-image" && part.object.canConvert<ClipImage>()) {
      (void)SaveClipImageFile(part.object.value<ClipImage>().image);
    }
  }
}

void ChatWindow::ShowFailedSend(const std::string& text_form) {
  ShowLine(appdata::Translate("Send：\"") + text_form +
               appdata::Translate("\"Fails, the transmission frequency is too fast."),
           session_.GetErrFormat(), Spacing::kHeader);
}

void ChatWindow::ShowUndelivered(const std::string& text) {
  ShowLine(appdata::Translate("Send：\"") + text + "\"" + appdata::Translate("Fail"),
           session_.GetErrFormat(), Spacing::kHeader);
}

// Compares the whole text, so "/myjid" with a trailing space is not a command. False means that
// Send goes on and sends the text; "/resources" also gives false when the peer is not a known
// buddy.
bool ChatWindow::RunCommand(const std::string& body, std::string& out) const {
  if (body == "/myjid") {
    out = session_.GetSelfBuddy()->jid.Str() + "\n";
    return true;
  }
  if (body != "/resources") {
    return false;
  }
  const Buddy* buddy = session_.client().GetDataManager().FindBuddy(conversation_.jid);
  if (buddy == nullptr) {
    return false;
  }
  // The first resource that shares files wins, in the container's order; "no" stands when none
  // does.
  std::string best = "no";
  for (const auto& [resource, entry] : buddy->resources) {
    if (entry.status.share) {
      best = entry.status.jid.Str();
      break;
    }
  }
  out = buddy->ToString() + "last show:" + std::to_string(buddy->GetShow()) + "\n" +
        "get_fileshare_status:" + best + "\n" +
        "fileshare_capability:" + (buddy->HasResources() ? "1" : "0") + "\n";
  return true;
}

void ChatWindow::InsertImage(const QImage& image) {
  // A null image has zero width and height, which is what the drop handler passes when the dropped
  // data does not convert to a QImage.
  if (image.width() != 0 && image.height() != 0) {
    ClipInserter::InsertImage(input_, image);
  }
}

// --- Showing ---

void ChatWindow::ShowMessage(const Message& message) {
  // Tested before the body: SetChatState gives a state 6 message a body text, which would
  // otherwise be shown as an ordinary message.
  if (message.state == 6) {
    ShowLine(appdata::Translate("You receive a splash screen from the other."),
             session_.GetInfoFormat(), Spacing::kHeader);
    return;
  }
  if (!message.body.empty()) {
    // The offline header stands once above a run of delayed messages, and a live message ends the
    // run. For delayed, delayed, live, delayed it appears before the first and the fourth.
    if (message.delayed) {
      if (!offline_header_shown_) {
        ShowInfoLine(appdata::Translate("You receive the following message when you are offline:"));
        offline_header_shown_ = true;
      }
    } else {
      offline_header_shown_ = false;
    }
    std::string sender;
    // In a room the sender is known by the nick in the resource part. It is turned into a member's
    // JID to get a display name, and the bare nick is shown when no member matches.
    if (message.type == Message::kGroupChat) {
      const std::string nick = message.from.resource();
      const std::string member = conversation_.MemberJidForNick(nick);
      sender = member.empty() ? nick : session_.DisplayName(net::Jid(member));
    } else {
      sender = session_.DisplayName(conversation_.jid);
    }
    ShowHeader(sender, session_.GetOtherNameFormat(), message.time, true);
    SetSpacing(Spacing::kBody);
    ChatData& content = session_.GetChatData();
    const Buddy* owner = session_.client().GetDataManager().FindBuddy(message.from.BareJid());
    if (content.FromMessage(conversation_.GetJidText(), message, owner, &conversation_)) {
      content.Render(history_);
    }
    return;
  }
  // Only messages without a body reach this point. States other than 1 and 5 leave the text empty,
  // which in a group blanks the member's row. In a one-to-one chat an empty text does nothing, and
  // the status shown earlier runs out after its 2000 ms.
  std::string text;
  if (message.state == 1) {
    text = appdata::Translate("Is typing ...");
  } else if (message.state == 5) {
    text = appdata::Translate("Has left");
  }
  if (conversation_.IsGroup()) {
    // A member's JID is rebuilt from the uid inside the nick; a nick that does not parse is
    // ignored.
    if (const auto nick = ParseNick(message.from.resource())) {
      (void)SetMemberChatState(MakeChatJid(nick->uid), text);
    }
  } else if (!text.empty()) {
    ShowStatus(session_.DisplayName(conversation_.jid) + " " + text, 2000);
  }
}

// A message that waited for this window is in the history from its arrival, and the window
// shows it next as the new message it is: it is left out of the stored lines, or the user would
// read it twice.
void ChatWindow::LeaveOutWaitingMessages(std::vector<Message>& stored) const {
  std::vector<Message> waiting;
  if (!session_.client().TakePendingMessages(conversation_.jid.node(), waiting)) {
    return;
  }
  for (const Message& message : waiting) {
    // A message that was not stored has no line to leave out, and searching for it could remove an
    // equal older one.
    if (!message.stored) {
      continue;
    }
    // Newest first: the waiting messages are the last ones written.
    const auto same = std::find_if(stored.begin(), stored.end(), [&](const Message& line) {
      // Time, body and param together identify a line. Each waiting message removes at most one,
      // so of three equal lines two waiting messages remove the first two.
      return line.time == message.time && line.body == message.body && line.param == message.param;
    });
    if (same != stored.end()) {
      stored.erase(same);
    }
  }
}

void ChatWindow::ShowHistoryAtOpen() {
  UserConfigManager& config = session_.client().GetUserConfig();
  int shown = 3;
  (void)config.GetUserValue("chat.show-history_-number", shown);
  // The setting serves here only as a switch: zero shows no history, and other values do not limit
  // the number of lines.
  if (shown == 0) {
    return;
  }
  DataManager& data = session_.client().GetDataManager();
  std::vector<Message> stored;
  (void)data.LoadHistory(conversation_.GetJidText(), stored, conversation_.kind, 0, 0);
  // Must come before the loop, which renders whatever is left in the list.
  LeaveOutWaitingMessages(stored);
  const Buddy* self = session_.GetSelfBuddy();
  ChatData& content = session_.GetChatData();
  // Hundreds of stored lines: one layout at the end, not one per line.
  history_.BeginBulk();
  // The list is newest first, so walking it backwards puts the oldest line at the top.
  for (auto it = stored.rbegin(); it != stored.rend(); ++it) {
    Message message = *it;
    // Lines from senders who are neither known buddies nor the user are skipped.
    if (data.FindBuddy(message.from.BareJid()) == nullptr && !message.from.BareEquals(self->jid)) {
      continue;
    }
    if (message.body.empty()) {
      continue;
    }
    // Stored lines are shown grey and plain, apart from the live ones.
    message.face.clear();
    // 136 is 0x88, so the three bytes give 0x888888, the same grey that is set on the content
    // below.
    message.ink = 136 | (136 << 8) | (136 << 16);
    message.height = 9;
    message.italic = false;
    message.bold = false;
    message.has_format = true;
    const bool own = message.from.BareEquals(self->jid);
    ShowHeader(own ? self->GetDisplayName() : session_.DisplayName(message.from.BareJid()),
               own ? session_.GetSelfNameFormat() : session_.GetOtherNameFormat(), message.time,
               true);
    SetSpacing(Spacing::kBody);
    const Buddy* owner = own ? self : data.FindBuddy(message.from.BareJid());
    if (content.FromMessage(conversation_.GetJidText(), message, owner, &conversation_)) {
      // The parser keeps the reader's ink and size; stored lines are grey and small.
      content.format.ink = 0x888888;
      content.format.height = PointsToPixels(message.height);
      content.Render(history_);
    }
  }
  if (!stored.empty()) {
    ShowLine(appdata::Translate("———————————— Chat hat history is listed above ————————————"),
             session_.GetSeparatorLineFormat(), Spacing::kHeader);
  }
  // Pairs with BeginBulk. The early return comes before that call and the loop only uses continue;
  // a return added in between would leave the history in bulk mode.
  history_.EndBulk();
}

// A one-to-one conversation cannot take more people, so a new room is started with it as the
// source. A group invites into its own room.
void ChatWindow::Invite(const std::set<std::string>& jids, bool announce) {
  if (!conversation_.IsGroup()) {
    GroupChatParams params;
    params.source = &conversation_;
    params.invitees = jids;
    params.type = kStartedRoom;
    session_.StartGroupChat(params);
    return;
  }
  PendingRoom room;
  room.jid = conversation_.jid;
  room.conversation = &conversation_;
  room.type = conversation_.group_type;
  for (const std::string& jid : jids) {
    // Members are looked up by the exact string, so the JIDs must be written as the member keys
    // are. Those already in the room are not invited again, only reported when the caller asks for
    // it.
    if (conversation_.members.count(jid) == 0) {
      room.invitees.insert(jid);
    } else if (announce) {
      ShowInfoLine(session_.DisplayName(net::Jid(jid)) +
                   appdata::Translate(" has joined the group chat."));
    }
  }
  session_.SendInvitations(room);
}

}  // namespace jwtalk
