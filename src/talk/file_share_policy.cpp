/*
 * Decides on incoming offers and numbers outgoing sends from what the On... methods have recorded.
 * Friends and blocked peers are kept as bare addresses, so they cover every resource of a contact,
 * while clip exchanges are tied to one full address. Each recorded clip exchange serves once:
 * AllowOffer and KeyForSend erase the entry they match.
 */
#include "talk/file_share_policy.h"

#include <algorithm>

namespace jwtalk {
namespace {

// A clip picture travels as its name and ".png".
constexpr char kClipExtension[] = ".png";

}  // namespace

void FileSharePolicy::OnRoster(const RosterResult& result) {
  if (result.second) {
    return;
  }
  friends_.clear();
  for (const Roster& item : result.first) {
    friends_.insert(item.jid.BareJid());
  }
}

void FileSharePolicy::OnRosterPush(const std::vector<Roster>& items) {
  for (const Roster& item : items) {
    if (item.operation == Roster::kPresent) {
      friends_.insert(item.jid.BareJid());
    } else {
      friends_.erase(item.jid.BareJid());  // removed, or no longer two-way
    }
  }
}

void FileSharePolicy::OnBlockedList(const std::vector<net::Jid>& jids) {
  blocked_.clear();
  for (const net::Jid& jid : jids) {
    blocked_.insert(jid.BareJid());
  }
}

void FileSharePolicy::OnClipRequestSent(const RequestFile& request) {
  ClipRequest clip{request.jid, {}};
  for (const std::string& name : request.files) {
    clip.names.insert(name + kClipExtension);
  }
  clip_requests_.push_back(std::move(clip));
}

void FileSharePolicy::OnClipAnswerSent(const RequestResult& result) {
  if (result.accepted) {
    clip_answers_.push_back(result);
  }
}

// The blacklist is tested first, so a blocked friend is refused too.
bool FileSharePolicy::AllowOffer(const net::Jid& from, const FileShareManifest& manifest) {
  const net::Jid bare = from.BareJid();
  if (blocked_.count(bare) != 0) {
    return false;
  }
  if (friends_.count(bare) != 0 || strangers_allowed_) {
    return true;
  }
  std::set<std::string> names;
  for (const FileShareItem& item : manifest.items) {
    // A repeated name fails the insert. Without this, two items "a.png" would collapse in the set
    // and pass for a request of one.
    if (item.type == FileShareItem::kFolder || !names.insert(item.name).second) {
      return false;
    }
  }
  const auto answered = std::find_if(
      clip_requests_.begin(), clip_requests_.end(),
      [&](const ClipRequest& request) { return request.peer == from && request.names == names; });
  if (answered == clip_requests_.end()) {
    return false;
  }
  // Only one entry goes, so the same request sent twice admits two offers.
  clip_requests_.erase(answered);
  return true;
}

FileKey FileSharePolicy::KeyForSend(const std::string& text, const net::Jid& peer) {
  const auto answer = std::find_if(
      clip_answers_.begin(), clip_answers_.end(),
      [&](const RequestResult& result) { return result.id == text && result.jid == peer; });
  if (answer != clip_answers_.end()) {
    clip_answers_.erase(answer);
    return FileKey{text, 0};
  }
  // After 4294967295 the counter wraps to 0 and is moved on to 1.
  if (++last_number_ == 0) {
    last_number_ = 1;  // 0 is the clip answers' alone
  }
  return FileKey{text, last_number_};
}

}  // namespace jwtalk
