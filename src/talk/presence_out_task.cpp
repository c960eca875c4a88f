/*
 * Turns a net::Status into the presence stanza for the own user. Send() supplies the current time
 * and passes the stanza from MakePresenceStanza() to Prepare(); the builder takes the time as an
 * argument, so its result does not depend on the clock. The version checks decide whether client
 * capabilities are announced and whether a client counts as new.
 */
#include "talk/presence_out_task.h"

#include "talk/xmpp_names.h"

#include <algorithm>
#include <ctime>

namespace jwtalk {
namespace {

constexpr int64_t kLastStampSecond = 32535215999;  // 3000-12-31 23:59:59 UTC

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The online state has no text here: the caller adds no show element for it. Away and unknown
// values share the default.
const char* ShowText(int32_t show) {
  switch (show) {
    case net::Status::kShowInvisible:
      return "invisible";
    case net::Status::kShowXa:
      return "xa";
    case net::Status::kShowDnd:
      return "dnd";
    case net::Status::kShowChat:
      return "chat";
    default:
      return "away";
  }
}

std::unique_ptr<net::XmlElement> TextElement(const net::QName& name, const std::string& text) {
  auto element = std::make_unique<net::XmlElement>(name);
  element->SetBodyText(text);
  return element;
}

}  // namespace

void PresenceOutTask::Send(const net::Status& status, bool join) {
  Prepare(MakePresenceStanza(status, std::time(nullptr), join));
}

std::string LegacyDelayStamp(int64_t seconds) {
  // The upper bound keeps the year at four digits, so the text is 17 characters long and fits the
  // buffer. Second 0 gives "19700101T00:00:00".
  const std::time_t moment = static_cast<std::time_t>(std::min(seconds, kLastStampSecond));
  std::tm utc{};
  gmtime_r(&moment, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H:%M:%S", &utc);
  return text;
}

std::unique_ptr<net::XmlElement> MakePresenceStanza(const net::Status& status, int64_t now,
                                                    bool join) {
  auto presence = std::make_unique<net::XmlElement>(net::kQnPresence);
  presence->SetAttr(net::kQnFrom, status.jid.Str());
  if (!status.to.empty()) {
    presence->SetAttr(net::kQnTo, status.to);
  }
  // An unavailable presence ends here with addresses and type alone; `join` has no effect on it.
  if (!status.available) {
    presence->SetAttr(net::kQnType, kStrUnavailable);
    return presence;
  }
  if (status.show != net::Status::kShowOnline) {
    // Invisible is stated twice, as the stanza's type and as its show text.
    if (status.show == net::Status::kShowInvisible) {
      presence->SetAttr(net::kQnType, "invisible");
    }
    presence->AddElement(TextElement(kQnShow, ShowText(status.show)));
  }
  if (status.status_present) {
    presence->AddElement(TextElement(kQnStatus, status.status));
  }
  presence->AddElement(TextElement(kQnPriority, std::to_string(status.priority)));
  // A version of another shape, such as "3.47", leaves out the whole capabilities element, not
  // just the version.
  if (status.capabilities_present && IsShortVersionString(status.client_version)) {
    auto caps = std::make_unique<net::XmlElement>(kQnCaps);
    caps->SetAttr(kQnNode, Service().caps_node);
    caps->SetAttr(kQnVer, status.client_version);
    // The features form one list separated by spaces, the form in which ContainsWord() looks for
    // them on the receiving side.
    std::string ext(kStrShareFeature);
    if (status.voice) {
      ext.append(" ").append(kStrVoiceFeature);
    }
    caps->SetAttr(kQnExt, ext);
    caps->SetAttr(kQnOrgver, status.orgver);
    caps->SetAttr(kQnSubver, status.subver);
    presence->AddElement(std::move(caps));
  }
  auto delay = std::make_unique<net::XmlElement>(kQnLegacyDelayX);
  delay->SetAttr(kQnStamp, LegacyDelayStamp(now));
  presence->AddElement(std::move(delay));
  if (join) {
    presence->AddElement(std::make_unique<net::XmlElement>(kQnMucX));
  }
  return presence;
}

bool IsShortVersionString(const std::string& version) {
  return version.size() == 5 && version[1] == '.' && IsDigit(version[0]) && IsDigit(version[2]) &&
         IsDigit(version[3]) && IsDigit(version[4]);
}

bool IsNewClientResource(const std::string& version) {
  if (version == "webpager") {
    return false;
  }
  // Comparing as text is enough because both sides have one digit, a dot and three digits: "3.469"
  // sorts below "3.470". A version of another shape, such as "10.100", skips the comparison and
  // counts as new.
  return !(IsShortVersionString(version) && version < "3.470");
}

}  // namespace jwtalk
