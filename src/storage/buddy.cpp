/*
 * Keeps the latest presence of each resource of a contact and derives from it the show value, the
 * client kind and whether group chat is possible. UpdateResource numbers every presence it stores
 * from one counter, and LatestResource picks the entry with the highest number, which GetShow and
 * GetLatestStatus then read. No method here raises the change signal.
 */
#include "storage/buddy.h"

#include "base/tick_clock.h"

#include <cctype>
#include <sstream>

namespace jwtalk {
namespace {

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The desktop client's version in its short form: a digit, a dot and three digits ("3.470").
bool IsShortVersion(const std::string& version) {
  return version.size() == 5 && std::isdigit(static_cast<unsigned char>(version[0])) &&
         version[1] == '.' && std::isdigit(static_cast<unsigned char>(version[2])) &&
         std::isdigit(static_cast<unsigned char>(version[3])) &&
         std::isdigit(static_cast<unsigned char>(version[4]));
}

// Group chat came with desktop client 3.470; the web chat never had it.
bool VersionCanGroupChat(const std::string& version) {
  if (version == "webpager") {
    return false;
  }
  // Text order equals numeric order here because both strings have the same digit-dot-digits
  // shape: "3.469" fails, "3.470" passes. Any other form, such as an empty version or "3.1000",
  // counts as able.
  return !IsShortVersion(version) || version >= "3.470";
}

constexpr uint32_t kQueryWindowMs = 10000;

}  // namespace

const std::string& Buddy::GetDisplayName() const { return name.empty() ? jid.node() : name; }

bool Buddy::UpdateName(const std::string& text) {
  if (text.empty() || text == jid.node()) {
    return false;
  }
  name = text;
  return true;
}

void Buddy::SetStatusText(const std::string& text) {
  status = text;
  int line_feeds = 0;
  for (char& c : status) {
    // The fourth line feed and later ones become blanks, so the text keeps its length.
    if (c == '\n' && ++line_feeds > 3) {
      c = ' ';
    }
  }
}

const ResourceEntry* Buddy::LatestResource() const {
  const ResourceEntry* latest = nullptr;
  int32_t highest = 0;
  for (const auto& [resource, entry] : resources) {
    // The low 32 bits as a signed number, as the friend list has always compared them.
    const auto sequence = static_cast<int32_t>(static_cast<uint32_t>(entry.sequence));
    if (sequence > highest) {
      highest = sequence;
      latest = &entry;
    }
  }
  return latest;
}

int Buddy::GetShow() const {
  const ResourceEntry* latest = LatestResource();
  return latest == nullptr ? 0 : latest->status.show;
}

const net::Status* Buddy::GetLatestStatus() const {
  const ResourceEntry* latest = LatestResource();
  return latest == nullptr ? nullptr : &latest->status;
}

void Buddy::UpdateResource(const net::Status& presence) {
  const std::string resource = presence.jid.resource();
  // A show value below 1 means unavailable. The serial does not advance, and erasing an unknown
  // resource does nothing.
  if (presence.show < 1) {
    resources.erase(resource);
    return;
  }
  // Raised before use, so the first presence gets 1; LatestResource accepts only numbers above 0.
  ++presence_serial;
  auto it = resources.find(resource);
  if (it == resources.end()) {
    resources.emplace(resource, ResourceEntry{presence, presence_serial});
    return;
  }
  it->second.status.UpdateFrom(presence);
  // Renumbering makes a known resource the latest again: A gets 1, B gets 2, a new presence from A
  // gets 3, and A wins.
  it->second.sequence = presence_serial;
}

void Buddy::DropNonRoomResources() {
  std::erase_if(resources, [](const auto& item) { return !StartsWith(item.first, "muc"); });
}

std::string Buddy::GetClientKind() const {
  std::string kind;
  for (const auto& [resource, entry] : resources) {
    if (StartsWith(resource, "TalkProxy")) {
      // One desktop resource decides at once, while a web resource is only noted, since a desktop
      // one may still follow.
      return "jwtalk";
    }
    if (StartsWith(resource, "WTalkProxy") || StartsWith(resource, "web")) {
      kind = "webpage";
    }
  }
  return kind;
}

bool Buddy::CanGroupChat() const {
  // The web kind has to be ruled out first, because an unrecognised version passes the check
  // below.
  if (GetShow() == 0 || GetClientKind() == "webpage") {
    return false;
  }
  for (const auto& [resource, entry] : resources) {
    if (VersionCanGroupChat(entry.status.client_version)) {
      return true;
    }
  }
  return false;
}

void Buddy::StampQuery(bool pending) { query_stamp = pending ? jwbase::TickCount() : 0; }

// The window ends by itself: 9999 ms after the stamp a query still counts as pending, at 10000 ms
// it does not.
bool Buddy::IsQueryPending() const {
  // Modular distance, so that a stamp taken just before the 32-bit tick wraps still counts.
  return query_stamp != 0 && jwbase::TickCount() - query_stamp < kQueryWindowMs;
}

std::string Buddy::ToString() const {
  std::ostringstream out;
  out << GetDisplayName() << " active_time:" << active_time << " querying:" << query_stamp << '\n';
  for (const auto& [resource, entry] : resources) {
    const std::string& version = entry.status.client_version;
    out << "|res:" << resource << " show:" << entry.status.show
        << " sn:" << static_cast<int32_t>(static_cast<uint32_t>(entry.sequence))
        << " cap:" << (entry.status.capabilities_present ? 1 : 0)
        << " im:" << (IsShortVersion(version) ? 1 : 0) << " fs:" << 1 << " ver:" << version << '\n';
  }
  return out.str();
}

}  // namespace jwtalk
