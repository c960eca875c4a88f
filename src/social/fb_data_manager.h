#pragma once

#include "social/fb_records.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Json {
class Value;
}
namespace jwtalk {
struct Roster;
}

namespace kerv {

class AsyncFriendsLoader;

// What one load told about the signed-in user's social graph. Immutable once published, so a
// worker that parses a news-feed page looks users up in its own snapshot while the UI thread
// replaces the data.
struct FBFriendData {
  FBUserRecord me;
  std::vector<FBUserRecord> friends;
  std::vector<FBUserRecord> subscriptions;
  std::vector<FBUserRecord> pages;
  std::vector<FBFriendList> lists;

  // `me`, then the friends, subscriptions and pages, by negated id.
  [[nodiscard]] const FBUserRecord* LookupUser(int64_t id) const;
  // The post's actor, else its wall's owner, among friends, subscriptions and pages (not `me`).
  [[nodiscard]] const FBUserRecord* FindPostUser(const FBStreamPost& post) const;
};

// Fills `data` (all but `me`, which only "MyInfo" rows overwrite) from the "data" array of the
// friends multiquery; list membership is applied after every list and friend is in place.
void ReadFriendsReply(const Json::Value& results, FBFriendData& data);

// The roster entry of a user: chat address "<id>@<chat domain>", name, photo, list names.
[[nodiscard]] jwtalk::Roster MakeRosterEntry(const FBUserRecord& user);

// The process's friends, subscriptions, pages and friend lists, loaded with one FQL multiquery
// after log-in. UI thread; workers take a Snapshot.
class FBDataManager {
 public:
  static FBDataManager& Instance();
  FBDataManager(const FBDataManager&) = delete;
  FBDataManager& operator=(const FBDataManager&) = delete;

  // Starts the load unless one runs.
  void LoadFriends();
  [[nodiscard]] bool IsLoading() const { return loader_ != nullptr; }
  // One entry per friend, then one per subscription (group "subscription"); no pages.
  [[nodiscard]] std::vector<jwtalk::Roster> GetFriendLists() const;
  [[nodiscard]] const FBUserRecord* LookupUser(int64_t id) const { return data_->LookupUser(id); }
  [[nodiscard]] const FBUserRecord* FindPostUser(const FBStreamPost& post) const {
    return data_->FindPostUser(post);
  }
  [[nodiscard]] const FBFriendData& data() const { return *data_; }
  [[nodiscard]] std::shared_ptr<const FBFriendData> Snapshot() const { return data_; }
  // Log-out or a change of account: drops the data and a running load.
  void Reset();

  // After each load that parsed, with the decimal text of `me`'s id.
  std::function<void(const std::string& my_id)> WhenFriendsLoaded;

  // The text of the multiquery (compact JSON of the six queries).
  [[nodiscard]] static std::string FriendsQuery();

 private:
  FBDataManager();
  ~FBDataManager();
  void OnFriendsLoaded();

  std::shared_ptr<const FBFriendData> data_;
  std::unique_ptr<AsyncFriendsLoader> loader_;
};

}  // namespace kerv
