// Opening an item in its feed window: the story itself, or the story a notice reports on,
// after the notice's read mark.
#include "net/logging.h"
#include "social/feed_session.h"
#include "talk/talk_pump.h"

namespace jwtalk {
namespace {

constexpr int kOpenTimer = 2;  // one pending opening at a time
constexpr int kOpenDelayMs = 100;
constexpr int kMarkDelayMs = 1;

void LogMark(const char* text) { net::LogLine(net::LogSeverity::kInfo) << text; }

}  // namespace

bool FeedSession::ShowFeed(Feed item) {
  LogMark("mark1...");
  if (!feedWindows) {
    return false;
  }
  // A stored row replaces the caller's copy, so the window shows what the store holds; without one
  // the passed item is opened as it is.
  if (item.id > 0 && item.IsKnownKind()) {
    Feed stored;
    if (GetFeed(item.biz, stored)) {
      item = stored;
    }
    LogMark("mark2...");
    templates->RefreshHtmlTemplate(item);
    SetTimer(kOpenDelayMs, [this, item] { OpenStory(item); }, kOpenTimer);
    return true;
  }
  if (item.id < 0 && !item.link.empty()) {
    LogMark("mark3...");
    // Marking gets a timer id of its own, so it does not compete with the pending opening on
    // kOpenTimer. It goes ahead even if no story is found and the method returns false.
    SetTimer(kMarkDelayMs,
             [this, link = item.link, refbiz = item.refbiz] { MarkNoticesReadByLink(link, refbiz); },
             NewTimerId());
    LogMark("mark3.5...");
    client->GetTalkPump().PostFeed(MSG_RESOURCE_READ, item);
    LogMark("mark3.6...");
    if (!item.refbiz.empty()) {
      // A notice with a refbiz opens that story or nothing; the search by shared link is only for
      // notices without one.
      if (HasFeed(item.refbiz)) {
        LogMark("mark4...");
        SetTimer(kOpenDelayMs, [this, item] { OpenStory(item); }, kOpenTimer);
        return true;
      }
    } else {
      LogMark("mark5...");
      Feed shared;
      if (GetFeedsByBiz(item.link, shared)) {
        LogMark("mark6...");
        SetTimer(kOpenDelayMs, [this, shared] { OpenStory(shared); }, kOpenTimer);
        return true;
      }
    }
  }
  LogMark("mark7...");
  return false;
}

// Runs from a timer, so windows, kind and store are tested again: they may have changed since
// ShowFeed. A notice opens the story in its refbiz, not itself.
void FeedSession::OpenStory(Feed item) {
  LogMark("mark8...");
  if (!feedWindows) {
    return;
  }
  if (item.id >= 0) {
    LogMark("mark9...");
    if (item.IsKnownKind()) {
      feedWindows->OpenFeedWindow(item);
    }
    return;
  }
  if (item.link.empty() || item.refbiz.empty() || !HasFeed(item.refbiz)) {
    return;
  }
  LogMark("mark8.1...");
  Feed story;
  (void)GetFeed(item.refbiz, story);
  FeedWindow* window = feedWindows->OpenFeedWindow(story);
  LogMark("mark8.2...");
  // The reply goes to the actor of the notice, not to that of the story shown.
  if (window != nullptr && !item.fromname.empty()) {
    window->AddressReplyTo(item.actor, item.fromname);
  }
}

}  // namespace jwtalk
