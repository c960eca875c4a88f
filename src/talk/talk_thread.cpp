#include "talk/talk_thread.h"

#include "base/tick_clock.h"
#include "net/logging.h"
#include "net/nice_thread.h"
#include "net/xmpp_client.h"
#include "storage/chat_domains.h"
#include "talk/debug_log.h"
#include "talk/message_push_task.h"
#include "talk/plain_auth.h"
#include "talk/pump_data.h"
#include "talk/talk_message_id.h"
#include "talk/typed_payload.h"
#include "talk/xmpp_names.h"
#include "talk/xmpp_socket.h"

#include <cassert>
#include <ctime>
#include <memory>
#include <utility>

namespace jwtalk {

TalkThreadImpl::TalkThreadImpl(net::MessageHandler* pump, net::Thread* reply_thread)
    : reply_thread_(reply_thread), pump_(pump) {}

TalkThreadImpl::~TalkThreadImpl() {
  if (IsRunning()) {
    // The sockets under the client belong to this thread's loop: free them there.
    Invoke([this] {
      file_share_client_.reset();
      DeleteTasks();
      client_ = nullptr;
    });
  }
  Stop();
  file_share_client_.reset();
  DeleteTasks();
}

void TalkThreadImpl::AddExtension(TalkExtension* extension) {
  assert(IsCurrent());
  extensions_.push_back(extension);
  for (const uint32_t id : extension->RequestIds()) {
    // The first extension to claim an id keeps it.
    if (!request_owner_.emplace(id, extension).second) {
      net::LogLine(net::LogSeverity::kWarning) << "request id served twice, id:" << id;
    }
  }
}

void TalkThreadImpl::WakeTasks() { Post(this, MSG_RUN_TASKS); }

int64_t TalkThreadImpl::CurrentTime() { return static_cast<int64_t>(jwbase::TickCount()); }

void TalkThreadImpl::OnMessage(net::Message* msg) {
  assert(IsCurrent());
  const uint32_t id = msg->message_id;
  if (id == MSG_RUN_TASKS) {
    RunTasks();
    return;
  }
  const bool without_client =
      id == MSG_PUMP_DATA || id == MSG_LOGIN || id == MSG_IGNORED || id == MSG_DISCONNECT;
  if (client_ == nullptr && !without_client) {
    net::LogLine(net::LogSeverity::kWarning) << "error state, id:" << id;
    return;  // the payload goes with the message
  }
  switch (id) {
    case MSG_PUMP_DATA:
      if (dynamic_cast<PumpData*>(msg->pdata.get()) != nullptr) {
        std::unique_ptr<PumpData> data(static_cast<PumpData*>(msg->pdata.release()));
        if (data->Run(client_)) {
          (void)data.release();  // the record holds itself now
        }
      } else {
        LogDropped("talk thread:", msg);
      }
      break;
    case MSG_LOGIN:
      if (auto* settings =
              dynamic_cast<net::TypedMessageData<net::XmppClientSettings>*>(msg->pdata.get())) {
        DoLogin(settings->data());
      } else {
        LogDropped("talk thread:", msg);
      }
      break;
    case MSG_DISCONNECT:
      DoDisconnect();
      break;
    case MSG_IGNORED:
      break;
    case MSG_FILE_SHARE:
      RunFileShare(msg);
      break;
    default:
      StartRequest(*msg);
      break;
  }
}

void TalkThreadImpl::DoLogin(net::XmppClientSettings settings) {
  if (last_state_ == net::XmppEngine::STATE_START) {
    return;  // a log-in is under way
  }
  last_state_ = net::XmppEngine::STATE_START;
  PostResult(MSG_ENGINE_STATE, last_state_);
  if (client_ == nullptr) {
    auto client = std::make_unique<net::XmppClient>(this);
    client->SignalLogInput.connect(&debug_log_, &DebugLog::OnInput);
    client->SignalLogOutput.connect(&debug_log_, &DebugLog::OnOutput);
    client->SignalStateChange.connect(this, &TalkThreadImpl::OnStateChange);
    client_ = client.get();
    Adopt(std::move(client));
  }
  if (AllChildrenDone()) {
    return;
  }
  // Credentials go out only over TLS with a verified certificate, whatever the caller asked.
  settings.set_use_tls(net::TLS_REQUIRED);
  // The service puts its ticket on the SASL success element under a prefix of its own, which
  // it need not declare.
  settings.add_stream_prefix(std::string(kTicketPrefix), ServiceNamespacePrefix());
  debug_log_.Reset();
  auto socket = std::make_unique<XmppSocket>(/*tls=*/true, settings);
  auto auth = std::make_unique<PlainAuth>(settings.user(), settings.pass(), /*allow_plain=*/true);
  auth->SignalTicket.connect(this, &TalkThreadImpl::OnTicket);
  const int result = client_->Connect(settings, "en", std::move(socket), std::move(auth));
  if (result != net::XMPP_RETURN_OK) {
    net::LogLine(net::LogSeverity::kInfo) << "XmppClient connect error, return:" << result;
  } else {
    // Whatever address is dialled, TLS and the stream are for the service's domain.
    client_->SetTlsServer(ChatServerDomain(), ChatServerDomain());
    // A session the server keeps is resumed over a new connection of the same kind.
    client_->SetSocketFactory(
        [settings] { return std::make_unique<XmppSocket>(/*tls=*/true, settings); });
  }
  client_->Start();
}

void TalkThreadImpl::DoDisconnect() {
  net::LogLine(net::LogSeverity::kInfo) << "execute Disconnect";
  file_share_client_.reset();
  reply_thread_->Clear(pump_, MSG_PRESENCE);
  if (client_ != nullptr && !AllChildrenDone()) {
    client_->Disconnect();
  } else if (client_ == nullptr) {
    PostResult(MSG_ENGINE_STATE, net::XmppEngine::STATE_CLOSED);
  }
  client_ = nullptr;
  // Presence posted while the stream closed belongs to the abandoned session too.
  reply_thread_->Clear(pump_, MSG_PRESENCE);
}

void TalkThreadImpl::OnStateChange(net::XmppEngine::State state) {
  if (state == last_state_) {
    return;
  }
  const net::XmppEngine::State previous = last_state_;
  last_state_ = state;
  if (state == net::XmppEngine::STATE_OPEN && client_ != nullptr) {
    OnEngineOpen();
  } else if (state == net::XmppEngine::STATE_CLOSED) {
    ticket_.clear();
    if (client_ != nullptr) {
      int sub_error = 0;
      const int error = client_->GetError(&sub_error);
      if (error != net::XmppEngine::ERROR_NONE) {
        ReportUndelivered(client_->TakeUnacknowledged());
      }
      client_ = nullptr;
      net::LogLine(net::LogSeverity::kInfo)
          << "Engine closed, old state:" << previous << ", state:" << state << " error:" << error
          << " sub error:" << sub_error;
      PostResult(MSG_CLOSE_ERROR, std::pair<int, int>(error, sub_error));
    }
  }
  PostResult(MSG_ENGINE_STATE, state);
}

void TalkThreadImpl::ReportUndelivered(
    const std::vector<std::unique_ptr<net::XmlElement>>& stanzas) {
  std::vector<Message> messages;
  for (const auto& stanza : stanzas) {
    auto message = ParseChatMessage(*stanza, static_cast<int64_t>(std::time(nullptr)));
    if (message && !message->body.empty()) {
      messages.push_back(std::move(*message));
    }
  }
  if (!messages.empty()) {
    net::LogLine(net::LogSeverity::kWarning)
        << messages.size() << " messages sent in the lost session were never acknowledged";
    PostResult(MSG_UNDELIVERED, std::move(messages));
  }
}

void TalkThreadImpl::OnTicket(const std::string& ticket) {
  if (!ticket_.empty() || ticket.empty()) {
    return;  // one ticket per connection
  }
  ticket_ = ticket;
  PostResult(MSG_TICKET, ticket);
}

}  // namespace jwtalk
