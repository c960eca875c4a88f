#include "storage/db_updater.h"

#include "base/thread_mailbox.h"
#include "storage/account_db.h"
#include "storage/database_keys.h"
#include "storage/storage_log.h"

#include <SQLiteCpp/Exception.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <system_error>
#include <thread>

namespace jwtalk {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFeedDbEnding = ".feed.db";

// The feed folder's files whose names hold ".feed.db", with the uid before its first
// occurrence, in listing order. A folder that cannot be listed holds none.
struct FeedFile {
  std::string uid;
  fs::file_time_type written;
};

std::vector<FeedFile> ListFeedFiles() {
  std::vector<FeedFile> files;
  std::error_code ec;
  for (fs::directory_iterator it(FeedDir(), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind_error;
    if (it->is_directory(kind_error)) continue;
    const std::string name = it->path().filename().string();
    const size_t at = name.find(kFeedDbEnding);
    if (at == std::string::npos) continue;
    std::error_code time_error;
    files.push_back({name.substr(0, at), it->last_write_time(time_error)});
  }
  return files;
}

// A probe whose file cannot even be opened with its key counts as old, like one whose query
// fails: the job then tries the account and logs what stops it.
bool NeedsUpgrade(const std::string& uid) {
  std::string account_path, feed_path;
  GetAccountDbPaths(uid, account_path, feed_path);
  try {
    return CheckFeedTableA(account_path, uid) || CheckFeedTableB(feed_path, uid);
  } catch (const SQLite::Exception& e) {
    LogStorageError(std::string("[DB] upgrade probe cannot open the databases of ") + uid + ": " +
                    e.what());
    return true;
  }
}

}  // namespace

DBUpdater::DBUpdater() : mailbox_(std::make_unique<jwbase::ThreadMailbox>()) {}

DBUpdater::~DBUpdater() = default;

std::string DBUpdater::FindOldestAccount() {
  const std::vector<FeedFile> files = ListFeedFiles();
  const FeedFile* oldest = nullptr;
  for (const FeedFile& file : files) {
    // A file named ".feed.db" belongs to no account: it would stand for all of them with a
    // probe that finds nothing to open.
    if (file.uid.empty()) continue;
    if (oldest == nullptr || file.written < oldest->written) oldest = &file;
  }
  return oldest == nullptr ? std::string() : oldest->uid;
}

int DBUpdater::ScanFeedDatabases() {
  items_.clear();
  const std::string oldest = FindOldestAccount();
  if (oldest.empty() || !NeedsUpgrade(oldest)) return 0;
  for (const FeedFile& file : ListFeedFiles()) {
    if (file.uid.empty()) continue;
    UpdateItem item{file.uid, {}, {}, AccountDbKey(file.uid)};
    GetAccountDbPaths(file.uid, item.account_path, item.feed_path);
    items_.push_back(std::move(item));
  }
  return static_cast<int>(items_.size());
}

void DBUpdater::Start() { worker_.Run<DBUpdater>(&DBUpdater::Run, this); }

void DBUpdater::PostToGui(std::function<void()> call) { mailbox_->Post(std::move(call)); }

void DBUpdater::Run(std::atomic<DBUpdater*>& target, const jwbase::MutexProxy& lock) {
  // The items never change while the job runs; the updater itself is reached only under the
  // lock, with a live target.
  int count = 0;
  {
    jwbase::ScopedMutexLock guard(lock);
    DBUpdater* updater = target.load();
    if (updater == nullptr || updater->items_.empty()) return;
    count = static_cast<int>(updater->items_.size());
    updater->PostToGui([updater, count] {
      if (updater->WhenTotal) updater->WhenTotal(count);
    });
  }
  for (int index = 0; index < count; ++index) {
    jwbase::ScopedMutexLock guard(lock);
    DBUpdater* updater = target.load();
    if (updater == nullptr) return;  // cancelled: the updater and its items are gone
    const UpdateItem& item = updater->items_[static_cast<size_t>(index)];
    try {
      OpenKeyedAccountDbs(item.account_path, item.feed_path, item.key);
    } catch (const std::exception& e) {  // a database error, or a file the system refuses
      LogStorageError("[DB] upgrade of the databases of " + item.uid + " failed: " + e.what());
    }
    updater->PostToGui([updater, index] {
      if (updater->WhenStep) updater->WhenStep(index);
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  jwbase::ScopedMutexLock guard(lock);
  if (DBUpdater* updater = target.load()) {
    updater->PostToGui([updater] {
      if (updater->WhenFinished) updater->WhenFinished();
    });
  }
}

}  // namespace jwtalk
