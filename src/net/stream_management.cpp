/*
 * Tracks both directions of a stream: a counter for stanzas received and a queue of copies of
 * those sent. MakeEnable() starts afresh, Sent() appends to the queue and Acknowledge() trims its
 * front. The front is therefore the stanza right after the acknowledged_ count.
 */
#include "net/stream_management.h"

#include <charconv>

namespace net {
namespace {

const QName kQnH("", "h");
const QName kQnIdAttr("", "id");
const QName kQnResumeAttr("", "resume");
const QName kQnMax("", "max");
const QName kQnPrevid("", "previd");

}  // namespace

bool StreamManagement::Offered(const XmlElement& features) {
  return features.FirstNamed(kQnSmFeature) != nullptr;
}

XmlElement StreamManagement::MakeEnable() {
  *this = StreamManagement();
  // The reset above also empties the queue, so stanzas still wanted must be taken before.
  active_ = true;
  XmlElement enable(kQnSmEnable);
  enable.SetAttr(kQnResumeAttr, "true");
  return enable;
}

void StreamManagement::OnEnabled(const XmlElement& enabled) {
  const std::string& resume = enabled.Attr(kQnResumeAttr);
  id_ = enabled.Attr(kQnIdAttr);
  resumable_ = !id_.empty() && (resume == "true" || resume == "1");
  const std::string& max = enabled.Attr(kQnMax);
  int seconds = 0;
  if (std::from_chars(max.data(), max.data() + max.size(), seconds).ec == std::errc()) {
    max_seconds_ = seconds;
  }
  received_ = 0;
  // Without a preceding MakeEnable() this stays false and CountReceived() counts nothing.
  enabled_ = active_;
}

void StreamManagement::Disable() { *this = StreamManagement(); }

XmlElement StreamManagement::MakeAnswer() const {
  XmlElement answer(kQnSmAnswer);
  answer.SetAttr(kQnH, std::to_string(received_));
  return answer;
}

void StreamManagement::Sent(const XmlElement& stanza) {
  if (active_) {
    unacknowledged_.push_back(std::make_unique<XmlElement>(stanza));
  }
}

bool StreamManagement::Acknowledge(uint32_t handled) {
  // With acknowledged_ 4294967294, a count of 1 gives 3 newly handled. A count going back from 5
  // to 4 gives 4294967295, more than the queue holds, and is refused.
  const uint32_t newly = handled - acknowledged_;  // modulo 2^32
  if (newly > unacknowledged_.size()) {
    return false;
  }
  unacknowledged_.erase(unacknowledged_.begin(),
                        unacknowledged_.begin() + static_cast<std::ptrdiff_t>(newly));
  acknowledged_ = handled;
  return true;
}

std::vector<std::unique_ptr<XmlElement>> StreamManagement::TakeUnacknowledged() {
  std::vector<std::unique_ptr<XmlElement>> taken;
  for (auto& stanza : unacknowledged_) {
    taken.push_back(std::move(stanza));
  }
  // This clears id_ and received_ too, so MakeResume() has to come earlier.
  Disable();
  return taken;
}

XmlElement StreamManagement::MakeResume() const {
  XmlElement resume(kQnSmResume);
  resume.SetAttr(kQnPrevid, id_);
  resume.SetAttr(kQnH, std::to_string(received_));
  return resume;
}

bool StreamManagement::ReadHandled(const XmlElement& element, uint32_t* handled) {
  const std::string& text = element.Attr(kQnH);
  uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses "12x"; 4294967296 fails as out of range.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
    return false;
  }
  *handled = value;
  return true;
}

}  // namespace net
