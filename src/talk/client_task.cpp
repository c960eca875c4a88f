/*
 * Provides the steps of the client's send-only and request tasks, and helpers that check, answer
 * and read stanzas. A request sends its prepared stanza, arms a deadline and then blocks. Finish,
 * Fail and the deadline only set flags and wake the task; ProcessResponse reads those flags and
 * decides how it ends.
 */
#include "talk/client_task.h"

#include "net/logging.h"
#include "net/thread.h"
#include "net/xmpp_constants.h"
#include "talk/xmpp_names.h"

#include <charconv>
#include <climits>
#include <cstdlib>

namespace jwtalk {

ClientTask::ClientTask(net::XmppTaskParentInterface* parent, net::XmppEngine::HandlerLevel level)
    : net::XmppTask(parent, level) {}

// Without a prepared stanza this reports failure, just as when the engine refuses one.
bool ClientTask::SendPrepared() {
  return prepared_ != nullptr && SendStanza(prepared_.get()) == net::XMPP_RETURN_OK;
}

int ClientTask::ProcessStart() { return SendPrepared() ? STATE_DONE : STATE_ERROR; }

void RequestTask::Finish() {
  done_ = true;
  Wake();
}

void RequestTask::Fail() {
  // Set before Finish wakes the task, so that its next step sees the failure together with done_.
  failed_ = true;
  Finish();
}

int RequestTask::ProcessStart() {
  if (!SendPrepared()) {
    return STATE_ERROR;
  }
  // Armed only after a successful send, since a refused request has already ended in error.
  net::Thread::Current()->PostDelayed(static_cast<int>(timeout_.count()), &deadline_);
  return STATE_RESPONSE;
}

int RequestTask::ProcessResponse() {
  // Checked before the deadline, so an answer that is already in wins even if the time-out has
  // passed too.
  if (done_) {
    return failed_ ? STATE_ERROR : STATE_DONE;
  }
  if (deadline_.expired) {
    net::LogLine(net::LogSeverity::kWarning) << "no answer in time to request " << task_id();
    OnTimeout();
    return STATE_ERROR;
  }
  return STATE_BLOCKED;
}

void RequestTask::Deadline::OnMessage(net::Message*) {
  expired = true;
  task_->Wake();
}

bool IsFromOwnAccount(const net::XmlElement& stanza, const net::Jid& own) {
  const std::string& from_text = stanza.Attr(net::kQnFrom);
  if (from_text.empty()) {
    return true;
  }
  const net::Jid from(from_text);
  return from == net::Jid("", own.domain(), "") || from == own.BareJid();
}

void AcknowledgeIq(net::XmppClientInterface* client, const net::XmlElement& iq) {
  net::XmlElement result(net::kQnIq);
  result.SetAttr(net::kQnType, net::kStrResult);
  // A request without a sender gets a reply without an addressee; the copied id lets the requester
  // match the two.
  if (iq.HasAttr(net::kQnFrom)) {
    result.SetAttr(net::kQnTo, iq.Attr(net::kQnFrom));
  }
  result.SetAttr(net::kQnId, iq.Attr(net::kQnId));
  client->SendStanza(&result);
}

const net::XmlElement* PhotoUpdateValue(const net::XmlElement& stanza) {
  const net::XmlElement* update = stanza.FirstNamed(kQnUpdateX);
  const net::XmlElement* photo = update ? update->FirstNamed(kQnUpdatePhoto) : nullptr;
  return photo ? photo->FirstNamed(kQnUpdateExtval) : nullptr;
}

std::optional<int32_t> StrictInt32(const std::string& text) {
  int32_t value = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  // from_chars takes a minus but no plus, so the plus is skipped here: "+7" gives 7, while "7a"
  // and "2147483648" give nullopt.
  if (begin != end && *begin == '+') {
    ++begin;
  }
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || ptr != end || begin == end) {
    return std::nullopt;
  }
  return value;
}

int32_t LeadingInt32(const std::string& text) {
  // strtoll saturates on overflow, so even longer numbers reach the clamp below: "12ab" gives 12
  // and "3000000000" gives 2147483647.
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (value > INT32_MAX) {
    return INT32_MAX;
  }
  if (value < INT32_MIN) {
    return INT32_MIN;
  }
  return static_cast<int32_t>(value);
}

}  // namespace jwtalk
