#pragma once

#include "feed/feed_share_window.h"
#include "net/sigslot.h"
#include "social/feed_session.h"
#include "social/feed_session_host.h"

#include <QRect>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace jwtalk {

class FeedStoryWindow;

// Makes the window of a story kind that has a window of its own (the picture, video and note
// windows of the media layer); null for any other kind, which gets a plain story window.
using StoryWindowMaker =
    std::function<std::unique_ptr<FeedStoryWindow>(const Feed& story, FeedSession* session)>;
// The process's maker, registered once at start-up; an empty one removes it.
void RegisterStoryWindowMaker(StoryWindowMaker maker);

// The story windows of a feed session, one per story (by biz key), and the session's share
// dialogs. A closed story keeps the place its window had for the next opening. It passes the
// session's stored comments, favourite and like changes on to the open windows; a background
// window that got comments flashes. The session owns it. UI thread.
class FeedStoryWindowManager final : public FeedWndManager, public sigslot::has_slots<> {
 public:
  explicit FeedStoryWindowManager(FeedSession* session);
  ~FeedStoryWindowManager() override;
  FeedStoryWindowManager(const FeedStoryWindowManager&) = delete;
  FeedStoryWindowManager& operator=(const FeedStoryWindowManager&) = delete;

  // FeedWndManager
  [[nodiscard]] FeedWindow* FindWindow(const std::string& biz) override;
  FeedWindow* OpenFeedWindow(const Feed& feed) override;

  [[nodiscard]] FeedStoryWindow* FindStoryWindow(const std::string& biz) const;
  [[nodiscard]] FeedShareWindows& share_windows() { return share_windows_; }
  // The rectangle saved at the last close of the story's window; none before.
  [[nodiscard]] std::optional<QRect> SavedPlace(const std::string& biz) const;

  void OnRepliesLoaded(const std::vector<FeedReply>& replies);
  void OnStarredChanged(const std::string& biz, bool starred);
  void OnLikedChanged(const std::string& biz, bool liked);
  void OnLikesCountsChanged(const std::vector<std::pair<std::string, int>>& counts);

 private:
  // One story: its open window (null once closed) and where the window stood at its close.
  struct WindowRecord {
    FeedStoryWindow* window = nullptr;  // owned
    std::optional<QRect> saved;
    void OnClose();
  };

  std::unique_ptr<FeedStoryWindow> MakeWindow(const Feed& feed);
  void Attach(WindowRecord& record, std::unique_ptr<FeedStoryWindow> window);

  std::map<std::string, std::unique_ptr<WindowRecord>> windows_;
  FeedSession* session_;  // the owner
  FeedShareWindows share_windows_;
};

}  // namespace jwtalk
