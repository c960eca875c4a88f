/*
 * Keeps one record per story biz, holding the open window and the place it had when last closed.
 * OpenFeedWindow makes, reopens or raises a window through that record, and the window's WhenClose
 * leads back to the record's OnClose. Session signals are looked up by biz and passed to the
 * window's story control; stories without an open window are skipped. Records stay until the
 * manager goes, which is what lets a place be remembered.
 */
#include "feed/feed_story_window_manager.h"

#include "feed/feed_ctrl_base.h"
#include "feed/feed_reply_list.h"
#include "feed/feed_story_window.h"
#include "net/logging.h"

#include <algorithm>
#include <iterator>

namespace jwtalk {
namespace {

// A local static is made on first use, so a maker can be registered at any point of start-up.
StoryWindowMaker& Maker() {
  static StoryWindowMaker maker;
  return maker;
}

void LogMark(const char* text) { net::LogLine(net::LogSeverity::kVerbose) << text; }

}  // namespace

// Replaces the earlier maker; windows that are already open are not affected.
void RegisterStoryWindowMaker(StoryWindowMaker maker) { Maker() = std::move(maker); }

// The record is emptied before the window is hidden, so lookups made from then on find no window
// and a second call returns at once. With WhenClose cleared, a late Close on the old window only
// hides it. The geometry is read first, while the window still stands in its place.
void FeedStoryWindowManager::WindowRecord::OnClose() {
  FeedStoryWindow* closing = window;
  if (closing == nullptr) {
    return;
  }
  saved = closing->geometry();
  window = nullptr;
  closing->WhenClose = nullptr;
  closing->hide();
  // Its own key or close handling may be on the stack.
  closing->deleteLater();
}

// The session is used unchecked and must not be null.
FeedStoryWindowManager::FeedStoryWindowManager(FeedSession* session) : session_(session) {
  session_->SignalRepliesLoaded.connect(this, &FeedStoryWindowManager::OnRepliesLoaded);
  session_->SignalStarredChanged.connect(this, &FeedStoryWindowManager::OnStarredChanged);
  session_->SignalLikedChanged.connect(this, &FeedStoryWindowManager::OnLikedChanged);
  session_->SignalLikesCountChanged.connect(this, &FeedStoryWindowManager::OnLikesCountsChanged);
}

// Windows are deleted directly, without OnClose, so no place is saved. Their destructors still ask
// the session for its realtime update to unwatch the story, so the session must be able to answer
// at this point.
FeedStoryWindowManager::~FeedStoryWindowManager() {
  for (auto& [biz, record] : windows_) {
    delete record->window;
    record->window = nullptr;
  }
  windows_.clear();
}

FeedWindow* FeedStoryWindowManager::FindWindow(const std::string& biz) {
  return FindStoryWindow(biz);
}

// Null has two causes: the story was never opened, or its record remains but the window is closed.
FeedStoryWindow* FeedStoryWindowManager::FindStoryWindow(const std::string& biz) const {
  const auto found = windows_.find(biz);
  return found != windows_.end() ? found->second->window : nullptr;
}

std::optional<QRect> FeedStoryWindowManager::SavedPlace(const std::string& biz) const {
  const auto found = windows_.find(biz);
  return found != windows_.end() ? found->second->saved : std::nullopt;
}

// A maker that returns null declines the story, which then gets the plain window.
std::unique_ptr<FeedStoryWindow> FeedStoryWindowManager::MakeWindow(const Feed& feed) {
  if (const StoryWindowMaker& maker = Maker()) {
    if (std::unique_ptr<FeedStoryWindow> window = maker(feed, session_)) {
      return window;
    }
  }
  return std::make_unique<FeedStoryWindow>(feed, session_);
}

// The callback holds a reference to the record. That works because records live on the heap behind
// unique_ptr and are not erased before the destructor, so adding stories does not move them.
void FeedStoryWindowManager::Attach(WindowRecord& record, std::unique_ptr<FeedStoryWindow> window) {
  record.window = window.release();
  record.window->WhenClose = [&record] { record.OnClose(); };
}

// A first opening has no saved place and cascades, a reopened story passes on the saved one, and
// an open window is only brought up. The record keeps ownership of the returned window.
FeedWindow* FeedStoryWindowManager::OpenFeedWindow(const Feed& feed) {
  std::unique_ptr<WindowRecord>& record = windows_[feed.biz];
  if (!record) {
    record = std::make_unique<WindowRecord>();
    LogMark("mark12...");
    Attach(*record, MakeWindow(feed));
    record->window->ShowAt(record->saved);
    LogMark("mark12.4...");
  } else if (record->window != nullptr) {
    LogMark("mark10.1...");
    record->window->ShowAt(record->saved);
  } else {
    LogMark("mark11...");
    Attach(*record, MakeWindow(feed));
    record->window->ShowAt(record->saved);
  }
  return record->window;
}

// Grouping gives each window one AddReplies call and at most one flash per batch. Replies for
// stories A, B, A become A with the first and third, then B with the second.
void FeedStoryWindowManager::OnRepliesLoaded(const std::vector<FeedReply>& replies) {
  // One batch per story, in the order the comments arrived.
  std::vector<std::pair<std::string, std::vector<FeedReply>>> groups;
  for (const FeedReply& reply : replies) {
    auto group = std::find_if(groups.begin(), groups.end(),
                              [&](const auto& entry) { return entry.first == reply.biz; });
    if (group == groups.end()) {
      groups.emplace_back(reply.biz, std::vector<FeedReply>());
      group = std::prev(groups.end());
    }
    group->second.push_back(reply);
  }
  for (const auto& [biz, group] : groups) {
    FeedStoryWindow* window = FindStoryWindow(biz);
    if (window == nullptr) {
      continue;
    }
    if (FeedReplyList* list = window->story_ctrl().reply_list()) {
      list->AddReplies(group);
    }
    // The window the user is working in needs no alert.
    if (!window->isActiveWindow()) {
      window->Flash(true);
    }
  }
}

// A closed story needs no update here, since its next window is built from the Feed given to
// OpenFeedWindow.
void FeedStoryWindowManager::OnStarredChanged(const std::string& biz, bool starred) {
  if (FeedStoryWindow* window = FindStoryWindow(biz)) {
    window->story_ctrl().SetStarred(starred);
  }
}

void FeedStoryWindowManager::OnLikedChanged(const std::string& biz, bool liked) {
  if (FeedStoryWindow* window = FindStoryWindow(biz)) {
    window->story_ctrl().SetLiked(liked);
  }
}

void FeedStoryWindowManager::OnLikesCountsChanged(
    const std::vector<std::pair<std::string, int>>& counts) {
  for (const auto& [biz, count] : counts) {
    if (FeedStoryWindow* window = FindStoryWindow(biz)) {
      window->story_ctrl().SetLikeCount(count);
    }
  }
}

}  // namespace jwtalk
