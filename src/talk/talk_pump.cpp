/*
 * Runs the user-interface side of the chat connection. Requests become typed messages for the talk
 * thread; results come back to the queue of the thread that created the pump, where a timer tick
 * takes them out and OnMessage turns them into signals or state changes. The log-in is steered by
 * login_, which acts through the callbacks given in the constructor and is told of resolved hosts
 * and engine states. A close error must be handled before the closed state it belongs to, because
 * GotState decides from it whether to retry.
 */
#include "talk/talk_pump.h"

#include "base/tick_clock.h"
#include "config/config_impl.h"
#include "net/logging.h"
#include "net/thread.h"
#include "storage/chat_domains.h"
#include "talk/file_share_data.h"
#include "talk/file_share_records.h"
#include "talk/pump_data.h"
#include "talk/talk_extension.h"
#include "talk/resolve_data.h"
#include "talk/talk_constants.h"
#include "talk/talk_thread.h"
#include "talk/typed_payload.h"

#include <QTimer>

#include "base/thread_mailbox.h"  // after the sigslot headers

#include <boost/lexical_cast.hpp>

#include <cassert>
#include <chrono>
#include <type_traits>

namespace jwtalk {

namespace {

// At 30 messages per 50 ms tick the pump handles at most about 600 a second, which leaves the
// thread time for its other events.
constexpr int kTickMs = 50;
constexpr int kMaxMessagesPerTick = 30;
constexpr double kMaxTickMs = 50.0;
constexpr int kKeepAliveMs = 120000;
// Whether peers outside the roster may offer files at all.
constexpr char kStrangerFileShareKey[] = "main.enable-stranger-file-share";

constexpr const char* kPumpName = "talkpump:";

// Raises `signal` with the message's value when it carries one of the signal's type.
template <class Arg>
void Raise(sigslot::signal1<Arg>& signal, const net::Message* msg) {
  // Signals often take a const reference while the message stores a plain value, so the type is
  // decayed first: a signal of "const Roster&" looks for a Roster payload.
  if (const auto* value = Payload<std::decay_t<Arg>>(msg)) {
    signal(*value);
  } else {
    LogDropped(kPumpName, msg);
  }
}

}  // namespace

TalkPump::TalkPump(HostResolver resolver)
    : resolver_(std::move(resolver)),
      reply_thread_(net::Thread::Current()),
      login_(jwbase::AppConfig(),
             LoginSequence::Requests{
                 .login = [this](const net::XmppClientSettings& s) { PostSettings(MSG_LOGIN, s); },
                 .resolve =
                     [this](const std::string& host, bool whole_domain) {
                       if (whole_domain) {
                         PostPumpData(std::make_unique<ResolveWholeData>(host, resolver_));
                       } else {
                         PostPumpData(std::make_unique<ResolveData>(host, resolver_));
                       }
                     },
                 .disconnect =
                     [this] {
                       // While a close is being handled the session is gone already, and the
                       // close that a disconnect reports would arrive after the caller's next
                       // log-in had begun, and end it.
                       if (!handling_close_) {
                         PostToTalkThread(MSG_DISCONNECT);
                       }
                     },
                 .clear_error =
                     [this] {
                       // A leftover ERROR_SOCKET would make GotState retry after a close that had
                       // another cause.
                       last_error_ = {0, 0};
                     },
             }),
      tick_timer_(std::make_unique<QTimer>()),
      wake_mailbox_(std::make_unique<jwbase::ThreadMailbox>()),
      keep_alive_timer_(std::make_unique<QTimer>()),
      talk_thread_(std::make_unique<TalkThreadImpl>(this, reply_thread_)) {
  // The tick runs while results wait and stops once the queue is empty; a post to the queue,
  // from whichever thread, starts it again. At rest nothing wakes the user-interface thread.
  reply_thread_->SetPostObserver([this] {
    // Only the post that flips the flag from false sends a wake-up, so a burst of ten posts costs
    // one. The mailbox is needed because a QTimer may only be started on its own thread.
    if (!wake_pending_.exchange(true)) {
      wake_mailbox_->Post([this] {
        // Cleared before the timer is looked at, so that a post arriving from now on sends a new
        // wake-up.
        wake_pending_ = false;
        // Starting a running QTimer restarts its interval, so steady posts could otherwise keep
        // putting the tick off.
        if (!tick_timer_->isActive()) {
          tick_timer_->start(kTickMs);
        }
      });
    }
  });
  talk_thread_->Start();
  jwbase::AppConfig().changed.connect(this, &TalkPump::OnAppConfigChanged);
  // The connection above reports later changes only; the present value has to be read once.
  UpdateFileSharePolicy();
  QObject::connect(tick_timer_.get(), &QTimer::timeout, [this] { PumpTick(); });
  tick_timer_->start(kTickMs);
  QObject::connect(keep_alive_timer_.get(), &QTimer::timeout, [this] { KeepAlive(); });
}

TalkPump::~TalkPump() {
  talk_thread_.reset();  // stops the thread first: nothing may post to us afterwards
  // The observer captures `this`, so it goes before the mailbox and timer that it uses are
  // destroyed.
  reply_thread_->SetPostObserver({});
  tick_timer_->stop();
  keep_alive_timer_->stop();
}

void TalkPump::StopTalkThread() { talk_thread_->Stop(); }

void TalkPump::Post(uint32_t id, std::unique_ptr<net::MessageData> data) {
  talk_thread_->Post(talk_thread_.get(), id, std::move(data));
}

void TalkPump::PostToTalkThread(uint32_t id) { Post(id); }

void TalkPump::PostToTalkThread(uint32_t id, std::unique_ptr<net::MessageData> data) {
  Post(id, std::move(data));
}

void TalkPump::PostPumpData(std::unique_ptr<PumpData> data) {
  // Set before posting, since the talk thread may run the data at once and needs to know where to
  // send the result.
  data->SetReply(reply_thread_, this);
  Post(MSG_PUMP_DATA, std::move(data));
}

void TalkPump::PostSettings(uint32_t id, const net::XmppClientSettings& settings) {
  Post(id, std::make_unique<net::TypedMessageData<net::XmppClientSettings>>(settings));
}

void TalkPump::PostString(uint32_t id, const std::string& text) {
  Post(id, std::make_unique<net::TypedMessageData<std::string>>(text));
}

void TalkPump::PostRoster(uint32_t id, const Roster& roster) {
  Post(id, std::make_unique<net::TypedMessageData<Roster>>(roster));
}

void TalkPump::PostInt64(uint32_t id, int64_t value) {
  Post(id, std::make_unique<net::TypedMessageData<int64_t>>(value));
}

// True means only that the command was queued; how the transfer fares arrives later as
// MSG_FILE_SHARE_EVENT.
bool TalkPump::PostFileShare(std::unique_ptr<FileShareData> data) {
  data->SetReply(reply_thread_, this);
  Post(MSG_FILE_SHARE, std::move(data));
  return true;
}

bool TalkPump::CancelFileShare(FileShareHandle session) {
  return PostFileShare(std::make_unique<CancelData>(session));
}

bool TalkPump::AcceptFileShare(FileShareHandle session, bool accept, const std::string& folder) {
  return PostFileShare(std::make_unique<AcceptData>(session, accept, folder));
}

bool TalkPump::ModifyFileShare(FileShareHandle session, const std::string& name,
                               const std::string& folder) {
  return PostFileShare(std::make_unique<ModityData>(session, name, folder));
}

bool TalkPump::ShareFiles(const std::string& key, const net::Jid& peer, const std::string& folder,
                          const FileShareManifest& manifest) {
  return PostFileShare(std::make_unique<ShareData>(key, peer, folder, manifest));
}

void TalkPump::AddExtension(std::unique_ptr<TalkExtension> extension) {
  // Handed over on the talk thread itself, so that its sessions see it whole.
  TalkExtension* added = extension.get();
  // The raw pointer was taken first because this move empties `extension`. The pump stays the
  // owner.
  extensions_.push_back(std::move(extension));
  talk_thread_->Invoke([this, added] { talk_thread_->AddExtension(added); });
}

void TalkPump::OnAppConfigChanged(const std::string& key, const std::string& /*value*/) {
  if (key == kStrangerFileShareKey) {
    UpdateFileSharePolicy();
  }
}

void TalkPump::UpdateFileSharePolicy() {
  talk_thread_->file_share_policy().SetStrangersAllowed(
      jwbase::AppConfig().GetBool(kStrangerFileShareKey));
}

void TalkPump::Login(const net::XmppClientSettings& settings) {
  UpdateFileSharePolicy();  // a configuration loaded since raised no change
  // Stored directly and only announced: listeners of SignalStateChanging see the new state.
  state_ = PUMP_LOGGING_IN;
  SignalStateChanging(state_);
  login_.Login(settings);
}

void TalkPump::AbortLogin() {
  PostToTalkThread(MSG_DISCONNECT);
  login_.Reset();
  // Presence of the abandoned session must not reach the contact list.
  reply_thread_->Clear(this, MSG_PRESENCE);
}

// Adds the seconds since the ticket came to the clock it carried: a ticket clock of 1000000
// received at second 500 reads 1000060 at second 560. The sum is done unsigned because signed
// overflow would be undefined.
int64_t TalkPump::GetServerTime() const {
  const auto now = static_cast<int32_t>(jwbase::TickCount() / 1000);
  return static_cast<int32_t>(static_cast<uint32_t>(server_time_) + static_cast<uint32_t>(now) -
                              static_cast<uint32_t>(ticket_receipt_time_));
}

// Handles waiting results until none is due, 30 are done or more than 50 ms have passed. The time
// is checked after each message, so a tick always gets at least one done: with handlers of 20 ms
// it stops after the third, at 60 ms. That early return leaves the timer running for the rest.
void TalkPump::PumpTick() {
  const auto start = tick_clock_();
  for (int dispatched = 0; dispatched < kMaxMessagesPerTick;) {
    if (!reply_thread_->ProcessOne(/*wait_ms=*/0)) {
      break;
    }
    ++dispatched;
    const std::chrono::duration<double, std::milli> elapsed =
        tick_clock_() - start;
    if (elapsed.count() > kMaxTickMs) {
      return;
    }
  }
  // Messages due later keep the tick going until they are delivered.
  if (reply_thread_->empty()) {
    tick_timer_->stop();
  }
}

bool TalkPump::IsTicking() const { return tick_timer_->isActive(); }

void TalkPump::KeepAlive() {
  // The timer is not stopped when the connection drops, so each firing checks that there is a
  // session to ping.
  if (!signed_on_jid_.empty() && state_ == PUMP_ONLINE) {
    PostString(MSG_PING, signed_on_jid_);
  }
}

void TalkPump::OnResolved(std::string host, const std::vector<std::string>& addresses,
                          bool whole_domain) {
  // A whole-domain lookup serves the log-in alone and is not announced to listeners.
  if (!whole_domain) {
    SignalResolved(host, addresses);
  }
  login_.OnResolved(host, addresses, whole_domain, state_ == PUMP_ONLINE);
}

void TalkPump::OnSignedOn(const std::string& jid) {
  signed_on_jid_ = jid;
  keep_alive_timer_->start(kKeepAliveMs);  // replaces an earlier arming
  SignalSignedOn(jid);
  jwbase::AppConfig().SetValue(kLastIpKey, login_.settings().server().HostAsString());
}

// For "a$b$1700$sig" `last` is 8 and `before` is 3, so the four characters from 4 on give 1700.
// With fewer than two "$", or a field that is not entirely a 32-bit number, server_time_ keeps its
// value.
void TalkPump::SetTicket(const std::string& ticket) {
  ticket_ = ticket;
  // The clock is the second-to-last "$"-separated field.
  const auto last = ticket.rfind('$');
  // With a "$" at position 0, last - 1 would wrap around to npos and the second search would find
  // the same "$" again.
  if (last != std::string::npos && last > 0) {
    const auto before = ticket.rfind('$', last - 1);
    int32_t seconds = 0;
    if (before != std::string::npos && boost::conversion::try_lexical_convert(
                                           ticket.substr(before + 1, last - before - 1), seconds)) {
      server_time_ = seconds;
    }
  }
  ticket_receipt_time_ = jwbase::TickCount() / 1000;
}

void TalkPump::SetState(PumpState state) {
  // Raised while state_ still holds the old value, so a listener can compare the two;
  // SignalStateChanged follows once the new one is stored.
  SignalStateChanging(state);
  state_ = state;
  SignalStateChanged(state);
}

// Translates engine states into pump states. Only a close after a socket error is offered to
// login_ for another attempt; other closes, and a refused retry, end in PUMP_CLOSED.
void TalkPump::GotState(net::XmppEngine::State engine_state) {
  net::LogLine(net::LogSeverity::kInfo)
      << "talkpump::gotstate: " << engine_state << " last state: " << state_;
  if (engine_state == net::XmppEngine::STATE_CLOSED &&
      last_error_.first == net::XmppEngine::ERROR_SOCKET) {
    // While this is set, a disconnect requested from inside RetryLogin is swallowed by the
    // constructor's callback. The argument tells a lost session from a failed log-in attempt.
    handling_close_ = true;
    const bool retrying = login_.RetryLogin(state_ == PUMP_ONLINE);
    handling_close_ = false;
    if (retrying) {
      SetState(PUMP_RECONNECTING);  // raised even when already reconnecting
      return;
    }
  }
  PumpState next = PUMP_NONE;
  switch (engine_state) {
    case net::XmppEngine::STATE_NONE:
      next = PUMP_NONE;
      break;
    case net::XmppEngine::STATE_START:
    case net::XmppEngine::STATE_OPENING:
      // The steps of a new attempt stay hidden, so listeners see PUMP_RECONNECTING until the
      // engine opens or the log-in gives up.
      if (state_ == PUMP_RECONNECTING) {
        return;
      }
      next = PUMP_CONNECTING;
      break;
    case net::XmppEngine::STATE_OPEN:
      next = PUMP_ONLINE;
      login_.OnOpen();
      // Clearing the code is enough, as the retry test does not read the sub-error. Otherwise a
      // later deliberate close would look like a socket failure.
      last_error_.first = 0;
      break;
    case net::XmppEngine::STATE_CLOSED:
      next = PUMP_CLOSED;
      login_.Reset();
      break;
    default:
      next = PUMP_NONE;
      break;
  }
  // A repeated state raises no signals here, unlike in the retry branch above.
  if (next != state_) {
    SetState(next);
  }
}

// Receives what PumpTick takes from the queue. The id decides which payload type is expected, and
// the handlers run inside this call, so a listener must copy what it wants to keep: the payload is
// freed at the end.
void TalkPump::OnMessage(net::Message* msg) {
  switch (msg->message_id) {
    case MSG_LOGIN:
      if (const auto* jid = Payload<std::string>(msg)) {
        OnSignedOn(*jid);
      }
      break;
    case MSG_CLOSE_ERROR:
      if (const auto* error = Payload<std::pair<int, int>>(msg)) {
        last_error_ = *error;
      }
      break;
    case MSG_ENGINE_STATE:
      if (const auto* state = Payload<net::XmppEngine::State>(msg)) {
        GotState(*state);
      }
      break;
    case MSG_TICKET:
      if (const auto* ticket = Payload<std::string>(msg)) {
        SetTicket(*ticket);
      }
      break;
    case MSG_PRESENCE:
      Raise(SignalPresence, msg);
      break;
    case MSG_ROSTER:
      Raise(SignalRoster, msg);
      break;
    case MSG_ROOM_LIST:
      Raise(SignalRoomList, msg);
      break;
    case MSG_ROOM_ROSTER:
      Raise(SignalRoomRoster, msg);
      break;
    case MSG_ROSTER_PUSH:
      Raise(SignalRosterPush, msg);
      break;
    case MSG_SUBSCRIBE:
      Raise(SignalSubscribe, msg);
      break;
    case MSG_FILE_SHARE_REQUEST:
      Raise(SignalFileRequest, msg);
      break;
    case MSG_APPLY_COUNT:
      Raise(SignalApplyCount, msg);
      break;
    case MSG_BLOCKED_LIST:
      if (const auto* list = Payload<std::vector<net::Jid>>(msg)) {
        // Raised ahead of the marker, so that listeners already have the list when the marker
        // tells them so.
        SignalBlockedList(*list);
        // The client takes this marker as the sign that the blocked list has arrived.
        net::Status marker;
        // The marker takes the same path as a contact's presence; this node name is what sets it
        // apart.
        marker.jid = net::Jid("GotPresence", ChatServerDomain(), "");
        SignalPresence(marker);
      }
      break;
    case MSG_MESSAGE:
      Raise(SignalMessage, msg);
      break;
    case MSG_UNDELIVERED:
      Raise(SignalUndelivered, msg);
      break;
    case MSG_APP_NOTIFY:
      Raise(SignalAppNotify, msg);
      break;
    case MSG_MUC_USER_PRESENCE:
      Raise(SignalMucUserPresence, msg);
      break;
    case MSG_MUC_INVITE:
      Raise(SignalMucInvite, msg);
      break;
    case MSG_REPLY_COUNTS:
      Raise(SignalReplyCounts, msg);
      break;
    case MSG_FEED_READ:
      Raise(SignalFeedRead, msg);
      break;
    case MSG_RESOURCE_READ:
      if (const auto* read = Payload<FeedResource>(msg)) {
        SignalResourceRead(read->stype, read->resource);
      } else {
        LogDropped(kPumpName, msg);
      }
      break;
    case MSG_SESSION_KEY:
      Raise(SignalSessionKey, msg);
      break;
    case MSG_REMINDER:
      // The payload is just a pointer, and freeing the message does not free the Reminder behind
      // it. Since the receiver takes ownership, only one may be connected.
      if (Reminder* const* reminder = Payload<Reminder*>(msg)) {
        if (SignalReminder.is_empty()) {
          delete *reminder;  // nobody takes it over
        } else {
          SignalReminder(*reminder);  // the receiver owns it
        }
      } else {
        LogDropped(kPumpName, msg);
      }
      break;
    case MSG_FILE_SHARE_EVENT:
      // The records have different types under one base, and each raises its own signal on the
      // pump through a virtual call.
      if (const auto* record = dynamic_cast<const FileShareRecord*>(msg->pdata.get())) {
        record->Raise(*this);  // the queue frees the record after this
      } else {
        LogDropped(kPumpName, msg);
      }
      break;
    case MSG_PUMP_RESULT:
      // The data ends its life through its own Release(), so the message has to let go of it
      // first; otherwise the reset at the end would free it as well.
      if (auto* data = dynamic_cast<PumpData*>(msg->pdata.get())) {
        (void)msg->pdata.release();
        data->OnResult(this);
        data->Release();
      } else {
        LogDropped(kPumpName, msg);
      }
      break;
    default:
      LogDropped(kPumpName, msg);
      break;
  }
  msg->pdata.reset();  // every payload ends here once handled
}

}  // namespace jwtalk
