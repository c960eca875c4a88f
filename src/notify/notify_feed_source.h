#pragma once

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace jwtalk {

class Feed;

// The content control of a news-feed item in a toast; its counters follow the feed session's
// signals while the toast shows other pages.
class FeedToastCtrl {
 public:
  virtual ~FeedToastCtrl() = default;
  [[nodiscard]] virtual QWidget* widget() = 0;
  virtual void SetReplyCount(int count) = 0;
  virtual void SetLikeCount(int count) = 0;
  virtual void SetShareCount(int count) = 0;
  virtual void SetStarred(bool starred) = 0;
  virtual void SetLiked(bool liked) = 0;
  // True while the user works with it (a reply being typed): the toast must not page away.
  [[nodiscard]] virtual bool IsBusy() const = 0;
};

// Makes the content control of a feed item's toast.
using FeedToastFactory = std::function<std::unique_ptr<FeedToastCtrl>(const Feed& feed)>;

// What the notification session asks of the feed session, which lives above it; the Client
// hands an implementation over when it creates the feed session. UI thread.
class NotifyFeedSource {
 public:
  virtual ~NotifyFeedSource() = default;
  // Whether a feed window already shows the item of this key.
  [[nodiscard]] virtual bool IsFeedShown(const std::string& biz) const = 0;
  [[nodiscard]] virtual int CountUnreadNotices() const = 0;
  // The stories stored since the feed session started.
  [[nodiscard]] virtual int ArrivedFeedCount() const = 0;
  [[nodiscard]] virtual std::unique_ptr<FeedToastCtrl> CreateFeedToastCtrl(const Feed& feed) = 0;
};

}  // namespace jwtalk
