#pragma once

#include "net/qname.h"
#include "net/xml_element.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace net {

inline constexpr std::string_view kNsStreamManagement = "urn:xmpp:sm:3";
inline const QName kQnSmFeature(kNsStreamManagement, "sm");
inline const QName kQnSmEnable(kNsStreamManagement, "enable");
inline const QName kQnSmEnabled(kNsStreamManagement, "enabled");
inline const QName kQnSmFailed(kNsStreamManagement, "failed");
inline const QName kQnSmResume(kNsStreamManagement, "resume");
inline const QName kQnSmResumed(kNsStreamManagement, "resumed");
inline const QName kQnSmRequest(kNsStreamManagement, "r");
inline const QName kQnSmAnswer(kNsStreamManagement, "a");

// The counting of stream management (XEP-0198) for one session: the stanzas handled from
// the server, and the stanzas sent and not yet acknowledged, kept for a resumption or for
// reporting what did not arrive. Counts run modulo 2^32, as the protocol's do. Pure values:
// the engine writes the elements it builds.
class StreamManagement {
 public:
  // Whether the stream features offer it.
  [[nodiscard]] static bool Offered(const XmlElement& features);

  // The <enable/> sent: from here on every stanza sent counts.
  [[nodiscard]] XmlElement MakeEnable();
  // The server's <enabled/>: from here on every stanza received counts. A session with an id
  // and resume="true" (or "1") can be resumed.
  void OnEnabled(const XmlElement& enabled);
  // The server refused to enable it: nothing is counted or kept any more.
  void Disable();

  [[nodiscard]] bool active() const { return active_; }  // <enable/> sent, not refused
  [[nodiscard]] bool resumable() const { return active_ && resumable_; }
  // How long the server keeps a broken session for a resumption, in seconds (0: not said).
  [[nodiscard]] int max_seconds() const { return max_seconds_; }

  void CountReceived() {
    if (enabled_) {
      ++received_;
    }
  }
  [[nodiscard]] uint32_t received() const { return received_; }
  // The answer to the server's <r/>.
  [[nodiscard]] XmlElement MakeAnswer() const;

  // A stanza sent while active: kept until acknowledged.
  void Sent(const XmlElement& stanza);
  // The server's count of our stanzas (<a h/>, <resumed h/>, <failed h/>): those are dropped.
  // False when the count is more than was sent (a broken server); nothing is dropped then.
  bool Acknowledge(uint32_t handled);
  [[nodiscard]] const std::deque<std::unique_ptr<XmlElement>>& unacknowledged() const {
    return unacknowledged_;
  }
  // Takes the stanzas not acknowledged, oldest first, and ends the counting.
  [[nodiscard]] std::vector<std::unique_ptr<XmlElement>> TakeUnacknowledged();

  // The <resume/> of this session after a broken connection.
  [[nodiscard]] XmlElement MakeResume() const;
  // The count in an <a/>, <resumed/> or <failed/>; false when it is missing or not a number.
  [[nodiscard]] static bool ReadHandled(const XmlElement& element, uint32_t* handled);

 private:
  bool active_ = false;
  bool enabled_ = false;  // the server's <enabled/> came: its stanzas count from here
  bool resumable_ = false;
  std::string id_;
  int max_seconds_ = 0;
  uint32_t received_ = 0;
  uint32_t acknowledged_ = 0;  // the server's last count of our stanzas
  std::deque<std::unique_ptr<XmlElement>> unacknowledged_;
};

}  // namespace net
