/*
 * Recognises two kinds of pushed message, application notices and reminders, and turns each into a
 * plain record. A task's HandleStanza calls its reader and raises a signal with the result; the
 * extension, which starts both tasks, receives that signal and posts the record through the
 * session. The session pointer is set before either task starts, so a signal finds it filled.
 */
#include "notify/notify_task.h"

#include "base/jwapi/decimal_text.h"
#include "net/jid.h"
#include "net/logging.h"
#include "net/xml_element.h"
#include "net/xmpp_client.h"
#include "net/xmpp_constants.h"
#include "social/graph_settings.h"
#include "talk/talk_message_id.h"
#include "talk/xmpp_names.h"

namespace jwtalk {
namespace {

// The window a reminder may ask for, and how long it may wait before it fades.
constexpr int kMinWidth = 100;
constexpr int kMaxWidth = 800;
constexpr int kMinHeight = 60;
constexpr int kMaxHeight = 600;
constexpr int kMaxDelayMs = 600000;

// Made from the settings in force: they are the service's, which tests set for their own far end.
net::QName ReminderName() { return net::QName(ServiceNamespacePrefix() + "/reminder", "reminder"); }

// False makes ReadReminder refuse the whole stanza, so a value counts only after true.
bool ReadNumber(const net::XmlElement& element, const char* attribute, int& value) {
  return jwapi::ParseDecimal(element.Attr(net::QName("", attribute)), value);
}

// Gives back the empty result, so a failed check is a single return; the callers pass fixed texts,
// which keeps stanza content out of the log.
std::optional<Reminder> Refuse(const char* why) {
  net::LogLine(net::LogSeverity::kWarning) << "reminder dropped: " << why;
  return std::nullopt;
}

}  // namespace

// Sender and values are not looked at here, so a malformed reminder still counts as one and
// ReminderTask claims it.
bool IsReminderStanza(const net::XmlElement& stanza) {
  return stanza.Name() == net::kQnMessage && stanza.FirstNamed(ReminderName()) != nullptr;
}

std::optional<Reminder> ReadReminder(const net::XmlElement& stanza) {
  const net::XmlElement* element =
      stanza.Name() == net::kQnMessage ? stanza.FirstNamed(ReminderName()) : nullptr;
  if (element == nullptr) {
    return std::nullopt;
  }
  // Only the domain is compared; the rest of the sender's address may be anything.
  if (net::Jid(stanza.Attr(net::kQnFrom)).domain() != kerv::GetGraphSettings().feed_domain) {
    return Refuse("not from the feed service");
  }
  Reminder reminder;
  // The chain stops at the first bad attribute, and the half-filled record is discarded.
  if (!ReadNumber(*element, "kind", reminder.kind) ||
      !ReadNumber(*element, "width", reminder.width) ||
      !ReadNumber(*element, "height", reminder.height) ||
      !ReadNumber(*element, "delay", reminder.delay) ||
      !ReadNumber(*element, "topmost", reminder.topmost)) {
    return Refuse("a number is missing or not a number");
  }
  reminder.url = element->Attr(net::QName("", "url"));
  if (!reminder.url.starts_with("https://")) {
    return Refuse("its page is not an https address");
  }
  // Both bounds are inclusive: 100 by 60 passes, 99 by 60 does not.
  if (reminder.width < kMinWidth || reminder.width > kMaxWidth || reminder.height < kMinHeight ||
      reminder.height > kMaxHeight) {
    return Refuse("its window is too small or too large");
  }
  // -1 is excepted before the range test: 0 and 600000 pass, -2 and 600001 do not.
  if (reminder.delay != -1 && (reminder.delay < 0 || reminder.delay > kMaxDelayMs)) {
    return Refuse("its delay is out of range");
  }
  reminder.text = element->BodyText();
  return reminder;
}

bool ReminderTask::HandleStanza(const net::XmlElement* stanza) {
  if (!IsReminderStanza(*stanza)) {
    return false;  // not ours: let the next task look
  }
  // A refused reminder raises no signal, yet the stanza is still claimed below.
  if (std::optional<Reminder> reminder = ReadReminder(*stanza)) {
    SignalReminder(*reminder);
  }
  return true;
}

std::optional<AppNotify> ReadAppNotice(const net::XmlElement& stanza) {
  if (stanza.Name() != net::kQnMessage || stanza.Attr(net::kQnType) != kStrCommon ||
      net::Jid(stanza.Attr(net::kQnFrom)).domain() != AppNoticeDomain()) {
    return std::nullopt;
  }
  const ServiceNames& names = Service();
  const net::XmlElement* app = stanza.FirstNamed(names.app_notice);
  if (app == nullptr) {
    return std::nullopt;
  }
  const net::XmlElement* id = app->FirstNamed(names.app_notice_id);
  const net::XmlElement* name = app->FirstNamed(names.app_notice_name);
  const net::XmlElement* icon = app->FirstNamed(names.app_notice_icon);
  const net::XmlElement* msg = app->FirstNamed(names.app_notice_msg);
  // All four elements must be present, but one with no text passes.
  if (id == nullptr || name == nullptr || icon == nullptr || msg == nullptr) {
    return std::nullopt;
  }
  // Values are matched to the fields by position, so this order must follow the declaration of
  // AppNotify.
  return AppNotify{id->BodyText(), name->BodyText(), icon->BodyText(), msg->BodyText()};
}

bool NotifyTask::HandleStanza(const net::XmlElement* stanza) {
  std::optional<AppNotify> notice = ReadAppNotice(*stanza);
  // Unlike a bad reminder, an incomplete notice is not claimed.
  if (!notice) {
    return false;
  }
  SignalAppNotify(*notice);
  return true;
}

void NotifyTalkExtension::StartListeners(EngineOpenSlot slot, TalkSession& session) {
  // Without this test a call for another slot would start a second pair of tasks.
  if (slot != EngineOpenSlot::kNotices) {
    return;
  }
  session_ = &session;
  auto task = std::make_unique<NotifyTask>(session.client());
  // Connected before StartTask, which takes the task over.
  task->SignalAppNotify.connect(this, &NotifyTalkExtension::OnAppNotify);
  net::StartTask(std::move(task));
  auto reminders = std::make_unique<ReminderTask>(session.client());
  reminders->SignalReminder.connect(this, &NotifyTalkExtension::OnReminder);
  net::StartTask(std::move(reminders));
}

void NotifyTalkExtension::OnAppNotify(const AppNotify& notice) {
  if (session_ != nullptr) {
    session_->PostResult(MSG_APP_NOTIFY, notice);
  }
}

void NotifyTalkExtension::OnReminder(const Reminder& reminder) {
  if (session_ != nullptr) {
    // The pump hands the copy to its receiver, which owns it from then on.
    session_->PostResult(MSG_REMINDER, new Reminder(reminder));
  }
}

}  // namespace jwtalk
