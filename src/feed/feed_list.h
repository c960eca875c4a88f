#pragma once

#include "ctrls/button.h"
#include "ctrls/list_view.h"
#include "ctrls/mixins.h"
#include "feed/feed_list_frames.h"
#include "net/sigslot.h"
#include "social/feed.h"
#include "social/feed_session.h"

#include <QImage>
#include <QMetaObject>

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace jwtalk {

class FeedCtrlBase;

// The scrolling list of story items of the main window's feed tab: one item per stored story
// of the mode (below), newest first, filled from the session's store a page at a time while the
// user scrolls, kept current by the session's signals, with a delete action per item and a
// picture while it is empty. The session is not owned: the Client detaches the list (Detach)
// before it deletes the session. UI thread.
class FeedList : public ctrls::TimeAccumulateUserEvent<ctrls::ListView>,
                 public sigslot::has_slots<> {
 public:
  // What the list shows. Modes 0 and 1: unread stories whose kind is in the filter set (all
  // when it is empty); 2 starred stories; 3 notices; 4 read stories; 5 followed stories by the
  // age of their newest comment; 6 the stories of the one actor in the filter set; 7 the
  // signed-in user's own; 8 unread stories of relations. Other values show as mode 0.
  enum Mode : int {
    kAllStories = 0,
    kStoriesOfKinds = 1,
    kStarred = 2,
    kNotices = 3,
    kReadStories = 4,
    kFocused = 5,
    kStoriesOfActor = 6,
    kOwnStories = 7,
    kRelationStories = 8,
  };
  static constexpr int kPageSize = 10;
  static constexpr int kScrollTopHeight = 15;
  // Timer ids of the list's time callbacks.
  enum TimerId : int { kFillTimer = 1, kRefreshTimer = 2, kBatchTimer = 3 };

  explicit FeedList(FeedSession* session, QWidget* parent = nullptr);
  ~FeedList() override;

  void ShowMode(int mode);
  // The same set while in mode 1 changes nothing.
  void ShowBuddySet(const std::set<int64_t>& kinds);
  void ShowOneBuddy(int64_t actor);
  // Empties the list and fills it again from the store.
  void Reload();
  // Inserts up to `count` accepted items from the front of `feeds` (5 when -1) and the rest
  // 5 at a time, 200 ms apart.
  void AddFeedsd2(std::vector<Feed> feeds, int count);
  // Lets go of the session before it is deleted: the items go, the timers stop and nothing is
  // asked of the session any more. Also run by the destructor.
  void Detach();
  // Fills `feed` with the shown item whose fbid is `key`, or, for a key with "_", whose
  // "|actor|_id" is the key; the first match in list order. No match leaves it unchanged.
  void FindShownFeed(const std::string& key, Feed& feed) const;

  // Drawn while the list is empty; the owner sets it.
  QImage empty_image;

  [[nodiscard]] FeedSession* session() const { return session_; }
  [[nodiscard]] int mode() const { return mode_; }
  [[nodiscard]] const std::set<int64_t>& filter() const { return filter_; }
  // The shown items, top first, and the one of a biz key (null when not shown).
  [[nodiscard]] std::vector<FeedCtrlBase*> Items() const;
  [[nodiscard]] FeedCtrlBase* FindItem(const std::string& biz) const;
  [[nodiscard]] size_t pending_count() const { return pending_.size(); }
  [[nodiscard]] bool show_empty_picture() const { return show_empty_; }
  [[nodiscard]] uint64_t inserted_count() const { return inserted_; }
  [[nodiscard]] int64_t time_cursor() const { return time_cursor_; }
  [[nodiscard]] int64_t id_cursor() const { return id_cursor_; }
  [[nodiscard]] bool filling() const;
  // Neither filling nor holding a batch back: what the store gives is in.
  [[nodiscard]] bool idle() const;
  // How often the list was emptied and filled anew.
  [[nodiscard]] int reload_count() const { return reload_count_; }
  [[nodiscard]] FeedLoadingCtrl& loading_row() { return loading_; }
  [[nodiscard]] ctrls::Button& scroll_top_button() { return scroll_top_; }
  // Where the empty picture goes in a list of `list` size.
  [[nodiscard]] static QPoint EmptyImagePos(QSize list, QSize image);
  // The delete tooltip of a mode's items ("" in mode 5) and its question.
  [[nodiscard]] static const char* DeleteTip(int mode);
  [[nodiscard]] static const char* DeleteQuestion(int mode);

  // The list's own fill and refresh ticks, for tests that cannot wait for them.
  void RunFillTickForTesting() { OnFillTimer(); }
  void RunRefreshForTesting() { OnRefreshTimer(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // Every move of the scroll bar.
  virtual void OnScroll();

 private:
  [[nodiscard]] static bool Insertable(const Feed& feed);
  [[nodiscard]] bool Accepts(const Feed& feed) const;
  [[nodiscard]] int InsertPos(const Feed& feed);
  [[nodiscard]] FeedCtrlBase* CreateItemCtrl(Feed feed);
  void AddFeed(const Feed& feed);
  void InsertItemCtrl(FeedCtrlBase* ctrl);
  [[nodiscard]] std::vector<Feed> LoadPage(int count);
  void Reset();
  void OnFillTimer();
  void OnRefreshTimer();
  void StartFill();
  void StopFill();
  [[nodiscard]] bool NearEnd() const;
  void ResumeFillIfNearEnd();
  void ConnectSession();
  void RemoveItemCtrl(FeedCtrlBase* ctrl);
  void RemoveFeedByBiz(const std::string& biz);
  void OnDeleteFeed(const Feed& feed, bool mark_read);

  void OnFeedAdded(const Feed& feed);
  void OnAllRead() { Reload(); }
  void OnNoticesReadByLink(const std::string& link, const std::string& source);
  void OnFeedReadChanged(const std::string& biz);
  void OnStarredChanged(const std::string& biz, bool starred);
  void OnFocusChanged(const std::string& biz, bool focused);
  // A story joined (`member`) or left the set that `mode` lists: in that mode it comes into
  // the list or leaves it; a shown item hears the change through `update` (when there is one).
  void FollowMembership(const std::string& biz, bool member, int mode,
                        void (FeedCtrlBase::*update)(bool));
  void OnLikedChanged(const std::string& biz, bool liked);
  void OnReplyCountsChanged(const BizCounts& counts);
  void OnLikesCountsChanged(const BizCounts& counts);
  void OnShareCountsChanged(const BizCounts& counts);
  // Each count of a shown item goes to it through `set`.
  void SetShownCounts(const BizCounts& counts, void (FeedCtrlBase::*set)(int));
  void OnFocusTimeChanged(const std::string& biz, int64_t time);
  void OnFirstFeedsLoaded();

  ctrls::Button scroll_top_;
  TopCtrlFrame scroll_top_frame_{scroll_top_, kScrollTopHeight};
  int64_t id_cursor_ = 0;
  FeedSession* session_;
  int mode_ = kAllStories;
  std::set<int64_t> filter_;
  std::deque<Feed> pending_;
  // The shown items by biz key; the list view owns them.
  std::unordered_map<std::string, FeedCtrlBase*> items_;
  bool show_empty_ = true;
  uint64_t inserted_ = 0;
  int64_t time_cursor_ = 0;  // seconds: the oldest item time inserted since the last reset
  FeedLoadingCtrl loading_;
  int reload_count_ = 0;
  int find_token_ = 0;  // the session's FindShownFeed handler of this list; 0: none
  QMetaObject::Connection scroll_watch_;
};

}  // namespace jwtalk
