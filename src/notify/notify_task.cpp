#include "notify/notify_task.h"

#include "net/jid.h"
#include "net/xml_element.h"
#include "net/xmpp_client.h"
#include "net/xmpp_constants.h"
#include "talk/talk_message_id.h"
#include "talk/xmpp_names.h"

namespace jwtalk {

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
  if (id == nullptr || name == nullptr || icon == nullptr || msg == nullptr) {
    return std::nullopt;
  }
  return AppNotify{id->BodyText(), name->BodyText(), icon->BodyText(), msg->BodyText()};
}

bool NotifyTask::HandleStanza(const net::XmlElement* stanza) {
  std::optional<AppNotify> notice = ReadAppNotice(*stanza);
  if (!notice) {
    return false;
  }
  SignalAppNotify(*notice);
  return true;
}

void NotifyTalkExtension::StartListeners(EngineOpenSlot slot, TalkSession& session) {
  if (slot != EngineOpenSlot::kNotices) {
    return;
  }
  session_ = &session;
  auto task = std::make_unique<NotifyTask>(session.client());
  task->SignalAppNotify.connect(this, &NotifyTalkExtension::OnAppNotify);
  net::StartTask(std::move(task));
}

void NotifyTalkExtension::OnAppNotify(const AppNotify& notice) {
  if (session_ != nullptr) {
    session_->PostResult(MSG_APP_NOTIFY, notice);
  }
}

}  // namespace jwtalk
