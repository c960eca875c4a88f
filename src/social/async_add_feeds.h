#pragma once

// One batch slot of the feed session: stores a batch of feed items on a worker thread and
// hands the new items back on the UI thread. A slot takes one batch at a time; a batch that
// arrives while one is being stored is dropped. Every run delivers its own result, also when
// the next batch starts before that result arrived; destroying the slot drops the results that
// have not arrived, and a run still working then delivers nothing.

#include "social/feed.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace jwbase {
class ThreadMailbox;
}  // namespace jwbase

namespace jwtalk {

class AsyncAddFeeds {
 public:
  // What one run hands back.
  struct Result {
    std::vector<Feed> feeds;            // the items that were new, in batch order
    std::vector<int64_t> notice_ids;    // the notices of the batch, in batch order
  };
  // Runs on the worker thread with the run's own copy of the batch. It must reach nothing
  // but what it captured by value.
  using Work = std::function<Result(std::vector<Feed>& feeds)>;
  // Starts a thread with `body`.
  using Launch = std::function<void(std::function<void()> body)>;

  AsyncAddFeeds();
  ~AsyncAddFeeds();
  AsyncAddFeeds(const AsyncAddFeeds&) = delete;
  AsyncAddFeeds& operator=(const AsyncAddFeeds&) = delete;

  // Starts the batch; false, and nothing done, while a batch is being stored.
  bool Start(std::vector<Feed> feeds, Work work, const Launch& launch);
  // True from a start until the work has returned. Any thread.
  [[nodiscard]] bool IsBusy() const { return link_->busy.load(); }

  std::function<void(Result& result)> done;  // UI thread, once per run

 private:
  // Shared with the runs: the way back, gone once the slot is.
  struct Link {
    std::mutex lock;
    jwbase::ThreadMailbox* mailbox = nullptr;  // guarded by lock; null once the slot is gone
    std::atomic<bool> busy{false};
  };

  void Deliver(Result& result);

  std::shared_ptr<Link> link_;
  std::unique_ptr<jwbase::ThreadMailbox> mailbox_;
};

}  // namespace jwtalk
