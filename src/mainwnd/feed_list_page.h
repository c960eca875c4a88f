#pragma once

#include "ctrls/list_view.h"
#include "net/sigslot.h"
#include "social/feed.h"
#include "social/feed_session.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ctrls {
class StaticText;
}  // namespace ctrls

namespace ui {
class RichTextView;
}  // namespace ui

namespace jwtalk {

// One story of a feed list: the story as its template renders it, and its comment, like and
// share counts below it.
class FeedStoryRow : public QWidget {
 public:
  explicit FeedStoryRow(const Feed& feed, QWidget* parent = nullptr);
  ~FeedStoryRow() override;

  void SetCounts(int replies, int likes, int shares);
  [[nodiscard]] const Feed& feed() const { return feed_; }
  [[nodiscard]] QString CountsText() const;
  [[nodiscard]] QString StoryText() const;

  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
  [[nodiscard]] QSize sizeHint() const override;

  std::function<void()> WhenOpen;  // a double click: the story opens in its window

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  // A double click on the story's text or its counts opens the story too: the text would
  // take it to select a word.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  Feed feed_;
  ui::RichTextView* story_;
  ctrls::StaticText* counts_;
};

// A page of the feeds tab: the account's stories of one kind, newest first, ten at a time and
// ten more whenever the user scrolls near the end or every ten seconds, kept current by the
// feed session's signals.
// While nothing is there it shows its empty-list picture. The session is asked for each time
// it is needed, so that a page that outlives the account's session shows what it has and asks
// nothing. UI thread.
class FeedListPage : public ctrls::ListView, public sigslot::has_slots<> {
 public:
  // What the page shows: stories whose kind is in the filter set (all stories when it is
  // empty) in modes 0 and 1, the stories of one actor in mode 6. Other modes show as mode 0.
  enum Mode : int { kAllStories = 0, kStoriesOfKinds = 1, kStoriesOfActor = 6 };
  static constexpr int kPageSize = 10;

  explicit FeedListPage(std::function<FeedSession*()> session, QWidget* parent = nullptr);
  ~FeedListPage() override;

  void ShowMode(int mode);
  // Kind codes are compared with the stype when the smallest is 100 or more, else with the
  // type. The same set in mode 1 changes nothing.
  void ShowBuddySet(const std::set<int64_t>& kinds);
  void ShowOneBuddy(int64_t actor);
  // Empties the page and loads the newest page again.
  void Reload();
  void SetEmptyImage(const QImage& image);

  [[nodiscard]] int mode() const { return mode_; }
  [[nodiscard]] const std::set<int64_t>& filter() const { return filter_; }
  [[nodiscard]] const QImage& empty_image() const { return empty_image_; }
  [[nodiscard]] int reload_count() const { return reload_count_; }
  // The rows shown, top first.
  [[nodiscard]] std::vector<FeedStoryRow*> Rows() const;
  [[nodiscard]] FeedStoryRow* FindRow(const std::string& biz) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  [[nodiscard]] bool Accepts(const Feed& feed) const;
  [[nodiscard]] std::vector<Feed> LoadPage(int count);
  void AddFeed(const Feed& feed);
  // The first row whose story is not newer than `time`: new stories go above stories of the
  // same time.
  [[nodiscard]] int InsertPos(int32_t time) const;
  void LoadMore();
  void LoadMoreIfNearEnd();
  // Every ten seconds: the next page from the store.
  void Refresh();
  void ConnectSession();
  void OnFeedAdded(const Feed& feed);
  void OnFeedReadChanged(const std::string& biz);
  void OnListReload() { Reload(); }
  void OnReplyCounts(const BizCounts& counts);
  void OnLikesCounts(const BizCounts& counts);
  void OnShareCounts(const BizCounts& counts);
  void SetCount(const BizCounts& counts, int which);

  std::function<FeedSession*()> session_;
  int mode_ = kAllStories;
  std::set<int64_t> filter_;
  QImage empty_image_;
  std::map<std::string, FeedStoryRow*> rows_;  // by biz; the rows are the list's children
  int32_t time_cursor_ = 0;  // the oldest story time shown since the last reload
  bool exhausted_ = false;   // the store had nothing older
  int reload_count_ = 0;
};

}  // namespace jwtalk
