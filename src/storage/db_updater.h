#pragma once

#include "base/async_worker.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace jwbase {
class ThreadMailbox;
}  // namespace jwbase

namespace jwtalk {

// The upgrade of every account's databases on the first start after a program update: the
// accounts whose feed databases lie in the feed folder are opened one by one on a worker
// thread, which applies the new version's schema changes (OpenAccountDbs). Made, started and
// destroyed on the GUI thread, which runs the event loop.
class DBUpdater {
 public:
  // One account to upgrade. The paths and the key are worked out on the GUI thread, which owns
  // the settings they come from; the worker only opens the files.
  struct UpdateItem {
    std::string uid;
    std::string account_path;
    std::string feed_path;
    std::string key;
  };

  DBUpdater();
  ~DBUpdater();
  DBUpdater(const DBUpdater&) = delete;
  DBUpdater& operator=(const DBUpdater&) = delete;

  // Decides on the account whose feed database was written longest ago: when its files are
  // current (or the feed folder holds no feed database) the answer is 0 and nothing is to do.
  // Otherwise every feed database of the folder becomes an item; the answer is their count.
  int ScanFeedDatabases();
  // Starts the upgrade of the scanned items on the worker thread.
  void Start();

  // The uid of the feed database whose last write lies furthest back; "" when there is none.
  [[nodiscard]] static std::string FindOldestAccount();

  [[nodiscard]] const std::vector<UpdateItem>& items() const { return items_; }

  // GUI thread, in this order: the item count, once before the first account; the index of
  // each account when it is done (also when it failed: a file another process holds or that
  // its key does not open is logged and left as it is); after the last, about a second later,
  // the end. Nothing arrives once the updater is gone.
  std::function<void(int count)> WhenTotal;
  std::function<void(int index)> WhenStep;
  std::function<void()> WhenFinished;

 private:
  // The job on the worker thread.
  static void Run(std::atomic<DBUpdater*>& target, const jwbase::MutexProxy& lock);
  // Hands `call` to the GUI thread; the job calls it under the actor's lock with a live target.
  void PostToGui(std::function<void()> call);

  std::vector<UpdateItem> items_;  // filled before the job starts, read-only while it runs
  std::unique_ptr<jwbase::ThreadMailbox> mailbox_;
  jwbase::AsyncWorker worker_;  // last: cancelled first, while the mailbox still lives
};

}  // namespace jwtalk
