#pragma once

#include "net/jid.h"
#include "net/message_queue.h"
#include "net/sigslot.h"
#include "net/status.h"
#include "net/xmpp_client_settings.h"
#include "net/xmpp_engine.h"
#include "storage/message.h"
#include "talk/file_share_tasks.h"
#include "talk/host_resolver.h"
#include "talk/login_sequence.h"
#include "talk/muc_records.h"
#include "talk/pump_payloads.h"
#include "talk/pump_signal_group.h"
#include "talk/roster.h"
#include "talk/roster_task.h"
#include "talk/talk_message_id.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QTimer;

namespace jwbase {
class ThreadMailbox;
}

namespace net {
class Thread;
}

namespace jwtalk {

class FileShareData;
class PumpData;
class TalkExtension;
class TalkThreadImpl;

// The UI end of the chat connection. Lives on the UI thread; owns the talk thread and reaches
// it only by posting numbered messages. Results come back on the UI thread's message queue,
// which a 50 ms timer drains (PumpTick) into the signals below while results wait. Needs a Qt
// application object (for its timers) and the UI thread's net::Thread::Current() as the queue
// results go to.
class TalkPump : public net::MessageHandler, public PumpSignalGroup, public sigslot::has_slots<> {
 public:
  // `resolver` looks up the log-in's host names on the talk thread (DNS when empty).
  explicit TalkPump(HostResolver resolver = {});
  ~TalkPump() override;
  TalkPump(const TalkPump&) = delete;
  TalkPump& operator=(const TalkPump&) = delete;

  // Stops the talk thread and waits for it; at quit, once the state is closed or none.
  void StopTalkThread();

  // Requests (UI thread; each posts to the talk thread and returns at once).
  void PostToTalkThread(uint32_t id);
  // Any other request: a payload the caller built (a net::TypedMessageData of the request's type).
  void PostToTalkThread(uint32_t id, std::unique_ptr<net::MessageData> data);
  void PostPumpData(std::unique_ptr<PumpData> data);
  void PostSettings(uint32_t id, const net::XmppClientSettings& settings);
  void PostString(uint32_t id, const std::string& text);
  void PostRoster(uint32_t id, const Roster& roster);
  void PostInt64(uint32_t id, int64_t value);
  // The feed requests carry records of the feed layer: a typed copy of `feed` (a Feed) or of
  // `request` (a feed-reply request), which the extension that serves the id reads.
  template <class FeedRecord>
  void PostFeed(uint32_t id, const FeedRecord& feed) {
    Post(id, std::make_unique<net::TypedMessageData<FeedRecord>>(feed));
  }
  template <class FeedReplyRequest>
  void PostFeedReplyReq(uint32_t id, const FeedReplyRequest& request) {
    Post(id, std::make_unique<net::TypedMessageData<FeedReplyRequest>>(request));
  }
  // The transfer controls (request 46); each returns true once posted. A request for a
  // session that has ended does nothing. ShareFiles offers the manifest's items, which lie in
  // `folder`, to `peer` (a full address); the talk thread numbers the key.
  bool CancelFileShare(FileShareHandle session);
  bool AcceptFileShare(FileShareHandle session, bool accept, const std::string& folder);
  bool ModifyFileShare(FileShareHandle session, const std::string& name, const std::string& folder);
  bool ShareFiles(const std::string& key, const net::Jid& peer, const std::string& folder,
                  const FileShareManifest& manifest);

  // Plugs a layer above into the talk thread (UI thread, before the first log-in).
  void AddExtension(std::unique_ptr<TalkExtension> extension);

  // Log-in (UI thread).
  void Login(const net::XmppClientSettings& settings);
  void AbortLogin();

  [[nodiscard]] PumpState GetState() const { return state_; }
  [[nodiscard]] const std::string& GetSessionTicket() const { return ticket_; }
  // The service's clock: the ticket's time plus the whole seconds since it arrived.
  [[nodiscard]] int64_t GetServerTime() const;
  [[nodiscard]] std::pair<int, int> GetLastError() const { return last_error_; }
  [[nodiscard]] const LoginSequence& login_sequence() const { return login_; }

  // One drain of the UI thread's queue: at most 30 messages or about 50 ms. The timer calls it;
  // it stops the timer when the queue is left empty.
  void PumpTick();
  // Whether the tick timer runs: results wait, or were posted since the last tick.
  [[nodiscard]] bool IsTicking() const;
  // The clock that measures a tick's 50 ms; tests give one that only their handlers move.
  using TickClock = std::function<std::chrono::steady_clock::time_point()>;
  void SetTickClock(TickClock clock) { tick_clock_ = std::move(clock); }
  // The 120 s keep-alive: pings the server while online.
  void KeepAlive();

  // UI thread: a resolution of the log-in came back (ResolveData::OnResult).
  void OnResolved(std::string host, const std::vector<std::string>& addresses, bool whole_domain);

  void OnMessage(net::Message* msg) override;

  sigslot::signal2<std::string&, const std::vector<std::string>&> SignalResolved;
  sigslot::signal1<PumpState> SignalStateChanging;
  sigslot::signal1<PumpState> SignalStateChanged;
  sigslot::signal1<const std::string&> SignalSignedOn;
  sigslot::signal1<const net::Status&> SignalPresence;
  sigslot::signal1<const RosterResult&> SignalRoster;
  sigslot::signal1<const MucRoomListResult&> SignalRoomList;
  sigslot::signal1<const MucRosterResult&> SignalRoomRoster;
  sigslot::signal1<const std::vector<Roster>&> SignalRosterPush;
  sigslot::signal1<const Roster&> SignalSubscribe;
  sigslot::signal1<const std::vector<net::Jid>&> SignalBlockedList;
  sigslot::signal1<const RequestFile&> SignalFileRequest;
  sigslot::signal1<int32_t> SignalApplyCount;
  sigslot::signal1<const Message&> SignalMessage;
  // Messages sent in a session that broke and could not be resumed, which the server never
  // acknowledged: they may not have arrived.
  sigslot::signal1<const std::vector<Message>&> SignalUndelivered;
  sigslot::signal1<const AppNotify&> SignalAppNotify;
  sigslot::signal1<const MucUserPresence&> SignalMucUserPresence;
  sigslot::signal1<const MucInviteRequest&> SignalMucInvite;
  sigslot::signal1<const std::vector<std::pair<int64_t, int32_t>>&> SignalReplyCounts;
  sigslot::signal1<int64_t> SignalFeedRead;
  sigslot::signal2<int32_t, const std::string&> SignalResourceRead;
  sigslot::signal1<const std::string&> SignalSessionKey;
  sigslot::signal1<Reminder*> SignalReminder;

 private:
  void Post(uint32_t id, std::unique_ptr<net::MessageData> data = nullptr);
  bool PostFileShare(std::unique_ptr<FileShareData> data);
  void OnAppConfigChanged(const std::string& key, const std::string& value);
  void UpdateFileSharePolicy();
  void GotState(net::XmppEngine::State engine_state);
  void SetTicket(const std::string& ticket);
  void SetState(PumpState state);
  void OnSignedOn(const std::string& jid);

  HostResolver resolver_;
  net::Thread* reply_thread_;  // the UI thread's queue, which PumpTick drains
  LoginSequence login_;
  PumpState state_ = PUMP_NONE;
  std::string ticket_;
  int64_t server_time_ = 0;
  int64_t ticket_receipt_time_ = 0;
  std::pair<int, int> last_error_{0, 0};
  std::string signed_on_jid_;
  bool handling_close_ = false;  // GotState is deciding about a retry after a close
  std::unique_ptr<QTimer> tick_timer_;
  std::atomic<bool> wake_pending_{false};  // a start of the tick is on its way to the UI thread
  std::unique_ptr<jwbase::ThreadMailbox> wake_mailbox_;  // carries it there
  TickClock tick_clock_ = [] { return std::chrono::steady_clock::now(); };
  std::unique_ptr<QTimer> keep_alive_timer_;
  std::vector<std::unique_ptr<TalkExtension>> extensions_;  // outlive the talk thread
  // Declared last: it stops (and its tasks go) before the members above are freed.
  std::unique_ptr<TalkThreadImpl> talk_thread_;
};

}  // namespace jwtalk
