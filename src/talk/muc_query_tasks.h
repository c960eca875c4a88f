#pragma once

#include "net/sigslot.h"
#include "talk/client_task.h"
#include "talk/muc_records.h"

#include <string>

namespace jwtalk {

// The group-chat requests that wait for an answer. Talk thread; each is created per request
// by the talk thread's dispatcher. An answer that does not come in time is reported as an
// error where the task reports anything.

// The rooms of GroupChatDomain() (request 16).
class MucRoomListTask final : public RequestTask {
 public:
  explicit MucRoomListTask(net::XmppTaskParentInterface* parent)
      : RequestTask(parent, net::XmppEngine::HL_SINGLE) {}
  void Send();
  bool HandleStanza(const net::XmlElement* stanza) override;
  sigslot::signal1<const MucRoomListResult&> SignalRoomList;

 protected:
  void OnTimeout() override;

 private:
  net::Jid domain_;  // where the request went
};

// The members of one affiliation of a room (request 17 makes three of them).
class MucRosterTask final : public RequestTask {
 public:
  MucRosterTask(net::XmppTaskParentInterface* parent, const std::string& room);
  void Send(const std::string& affiliation);
  bool HandleStanza(const net::XmlElement* stanza) override;
  sigslot::signal1<const MucRosterResult&> SignalRoster;

 protected:
  void OnTimeout() override;

 private:
  net::Jid room_;
};

// Changes one member's affiliation (request 31). Its answer is reported but left unclaimed,
// for the handlers after it.
class MucSetAffilTask final : public RequestTask {
 public:
  MucSetAffilTask(net::XmppTaskParentInterface* parent, const MucManagerInfo& info);
  void Send();
  bool HandleStanza(const net::XmlElement* stanza) override;
  sigslot::signal1<const MucManagerResult&> SignalResult;

 protected:
  void OnTimeout() override;

 private:
  MucManagerInfo info_;
};

// Removes members from a room (request 30). Its iq ids are "kick1", "kick2", ... for the
// whole process run.
class MucKickTask final : public RequestTask {
 public:
  explicit MucKickTask(net::XmppTaskParentInterface* parent)
      : RequestTask(parent, net::XmppEngine::HL_SINGLE) {}
  void Send(const MucKickRequest& request);
  bool HandleStanza(const net::XmlElement* stanza) override;

 private:
  std::string kick_id_;
  std::string room_;
};

}  // namespace jwtalk
