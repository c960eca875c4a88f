#pragma once

#include "net/message_queue.h"
#include "net/task.h"
#include "net/thread.h"
#include "net/xml_element.h"
#include "net/xmpp_client_settings.h"
#include "net/xmpp_engine.h"
#include "talk/debug_log.h"
#include "talk/file_share_client.h"
#include "talk/file_share_policy.h"
#include "talk/muc_listener_tasks.h"
#include "talk/muc_records.h"
#include "talk/talk_extension.h"
#include "talk/xmpp_names.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace net {
class NiceThread;
class XmppClient;
}  // namespace net

namespace jwtalk {

// The thread the whole XMPP session runs on: it owns the XMPP client (a task of its runner),
// takes the pump's numbered requests and posts results back to the UI thread's queue. The
// pump creates, starts and destroys it on the UI thread; everything else runs on this thread.
class TalkThreadImpl final : public net::Thread,
                             public net::TaskRunner,
                             public net::MessageHandler,
                             private TalkSession {
 public:
  // `pump`: the handler results are posted to, on `reply_thread` (the UI thread).
  TalkThreadImpl(net::MessageHandler* pump, net::Thread* reply_thread);
  ~TalkThreadImpl() override;  // UI thread

  void OnMessage(net::Message* msg) override;  // talk thread
  // Talk thread, before the first log-in: a layer above joins the session (the pump owns it).
  void AddExtension(TalkExtension* extension);

  // Talk thread, but for the stranger setting, which the pump sets from the UI thread.
  [[nodiscard]] FileSharePolicy& file_share_policy() { return file_share_policy_; }

  // net::TaskRunner (talk thread)
  void WakeTasks() override;
  int64_t CurrentTime() override;

 private:
  // TalkSession, for the extensions.
  net::XmppClient* client() override { return client_; }
  void PostToPump(uint32_t id, std::unique_ptr<net::MessageData> data) override {
    reply_thread_->Post(pump_, id, std::move(data));
  }

  // The slot a task's result signal is connected to: posts a copy as message `Id`. `Arg` is
  // the signal's argument type.
  template <uint32_t Id, class Arg>
  void Forward(Arg value) {
    PostResult(Id, std::decay_t<Arg>(value));
  }
  // The session's tasks (talk_thread_tasks.cpp). StartForwarding connects the task's result
  // signal to Forward<Id> and hands the task to the runner; StartListener does so for a new
  // listener of the client.
  template <uint32_t Id, class T, class Arg>
  void StartForwarding(std::unique_ptr<T> task, sigslot::signal1<Arg> T::*signal);
  template <uint32_t Id, class T, class Arg>
  void StartListener(sigslot::signal1<Arg> T::*signal);
  void DoLogin(net::XmppClientSettings settings);
  void DoDisconnect();
  void OnStateChange(net::XmppEngine::State state);
  void OnEngineOpen();
  void StartExtensionListeners(EngineOpenSlot slot);
  // The roster pushes go to the pump and to the file-share policy.
  void StartRosterPushListener();
  void CreateFileShareClient();
  void RunFileShare(net::Message* msg);
  void OnTicket(const std::string& ticket);
  // The messages among the stanzas that a lost session never saw acknowledged, to the pump.
  void ReportUndelivered(const std::vector<std::unique_ptr<net::XmlElement>>& stanzas);
  // Starts the task for a request that needs a session.
  void StartRequest(const net::Message& msg);
  void RunExtensionRequest(const net::Message& msg);
  void OnManagerResult(const MucManagerResult& result);

  ServiceSettingsReader settings_reader_;  // the service's names stay as they are meanwhile
  DebugLog debug_log_;  // this thread's stream log: a pump's stream never mixes with another's
  net::Thread* reply_thread_;
  net::MessageHandler* pump_;
  std::vector<TalkExtension*> extensions_;            // owned by the pump
  std::map<uint32_t, TalkExtension*> request_owner_;  // the extension that serves each id
  FileSharePolicy file_share_policy_;
  std::unique_ptr<net::NiceThread> nice_thread_;        // from the first open; outlives every task
  std::unique_ptr<FileShareClient> file_share_client_;  // from an open to a disconnect
  net::XmppClient* client_ = nullptr;  // owned by the runner; null when there is no session
  net::XmppEngine::State last_state_ = net::XmppEngine::STATE_NONE;
  std::string ticket_;        // of the current connection; empty until the success reply
  MucOwnRooms own_rooms_;     // of the current session; its room listener reads it
  std::string caps_version_;  // of the own presence's capabilities; the discovery task reads it
};

}  // namespace jwtalk
