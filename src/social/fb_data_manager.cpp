/*
 * Loads the signed-in user's social graph with one multiquery and publishes it as a shared
 * snapshot. LoadFriends starts the loader, whose completion parses the reply into a fresh
 * FBFriendData and swaps it in whole, so snapshots already handed out stay as they were.
 * GetFriendLists turns the current records into roster entries.
 */
#include "social/fb_data_manager.h"

#include "base/jwapi/json_text.h"
#include "social/async_fb_http_req.h"
#include "social/graph_request.h"
#include "social/graph_settings.h"
#include "talk/roster.h"

#include <json/value.h>

#include <exception>

namespace kerv {
namespace {

// A result that is no object gives the null value, and so does a missing member; the loop over the
// rows then runs zero times.
const Json::Value& ResultRows(const Json::Value& result) {
  return result.isObject() ? result["fql_result_set"] : Json::Value::nullSingleton();
}

// Each row on its own: one that does not convert is left out, not the load.
template <class F>
void ForEachRow(const Json::Value& result, F read) {
  for (const Json::Value& row : ResultRows(result)) {
    try {
      read(row);
    } catch (const std::exception&) {
    }
  }
}

void ReadUsers(const Json::Value& result, std::vector<FBUserRecord>& users, bool is_page) {
  ForEachRow(result, [&](const Json::Value& row) {
    // Filled in a local and appended last, so a row that throws leaves no half-read user behind.
    FBUserRecord user;
    FBUserRecord::Read(row, user, is_page);
    users.push_back(std::move(user));
  });
}

// Friends come first, so a user who is also a subscription is answered with the friend record, the
// one that carries list names.
const FBUserRecord* FindIn(const FBFriendData& data, int64_t id) {
  for (const auto* users : {&data.friends, &data.subscriptions, &data.pages}) {
    if (const FBUserRecord* user = FindFbUser(*users, id)) {
      return user;
    }
  }
  return nullptr;
}

}  // namespace

// The pointer points into this snapshot and is valid only as long as the snapshot lives.
const FBUserRecord* FBFriendData::LookupUser(int64_t id) const {
  return me.id == id ? &me : FindIn(*this, id);
}

// When a stranger writes on a friend's wall, the actor is not found and the friend is answered.
const FBUserRecord* FBFriendData::FindPostUser(const FBStreamPost& post) const {
  if (const FBUserRecord* user = FindIn(*this, post.actor_id)) {
    return user;
  }
  return FindIn(*this, post.source_id);
}

void ReadFriendsReply(const Json::Value& results, FBFriendData& data) {
  if (!results.isArray()) {
    return;
  }
  for (const Json::Value& result : results) {
    const std::string name = MultiqueryResultName(result);
    if (name == "MyInfo") {
      ForEachRow(result, [&](const Json::Value& row) {
        FBUserRecord me;
        FBUserRecord::Read(row, me, /*is_page=*/false);
        data.me = std::move(me);
      });
    } else if (name == "Flist") {
      ForEachRow(result, [&](const Json::Value& row) {
        FBFriendList list;
        FBFriendList::Read(row, list);
        data.lists.push_back(std::move(list));
      });
    } else if (name == "Friends") {
      ReadUsers(result, data.friends, /*is_page=*/false);
    } else if (name == "Sub") {
      ReadUsers(result, data.subscriptions, /*is_page=*/false);
    } else if (name == "Page") {
      ReadUsers(result, data.pages, /*is_page=*/true);
    }
  }
  // A separate pass makes the order of results in the reply irrelevant: a membership row applied
  // before its list or friend was read would find no match and be lost.
  for (const Json::Value& result : results) {
    if (MultiqueryResultName(result) == "Flists") {
      ForEachRow(result, [&](const Json::Value& row) {
        AddFriendListMember(data.friends, row, data.lists);
      });
    }
  }
}

jwtalk::Roster MakeRosterEntry(const FBUserRecord& user) {
  jwtalk::Roster entry;
  // The id goes in as stored, negated: service user 42 gets an address that starts with "-42".
  entry.jid = net::Jid(std::to_string(user.id), GetGraphSettings().chat_domain, "");
  entry.name = user.name;
  entry.photo = user.pic_small;
  entry.groups = user.GetListNames();
  return entry;
}

FBDataManager& FBDataManager::Instance() {
  static FBDataManager manager;
  return manager;
}

// Starting with an empty snapshot keeps data_ non-null from the beginning, so readers dereference
// it without a check.
FBDataManager::FBDataManager() : data_(std::make_shared<FBFriendData>()) {}

FBDataManager::~FBDataManager() = default;

// The keys name the results, and ReadFriendsReply compares them literally; a key changed here
// alone would make its rows go unread.
std::string FBDataManager::FriendsQuery() {
  constexpr char kUserColumns[] = "uid,username,name,pic_small,pic_big,pic_square,pic,profile_url";
  Json::Value queries(Json::objectValue);
  queries["MyInfo"] = std::string("SELECT ") + kUserColumns + " from user where uid = me()";
  queries["Flist"] = "SELECT flid, owner, name,type FROM friendlist WHERE owner=me()";
  queries["Friends"] = std::string("SELECT ") + kUserColumns +
                       " from user where uid in (SELECT uid2 FROM friend WHERE uid1 = me())";
  queries["Flists"] =
      "SELECT uid, flid FROM friendlist_member WHERE flid IN (SELECT flid FROM friendlist WHERE "
      "owner=me())";
  queries["Sub"] = std::string("SELECT ") + kUserColumns +
                   " from user where uid in (select subscribed_id from subscription where "
                   "subscriber_id = me())";
  queries["Page"] =
      "SELECT page_id,username,name,pic_small,pic_big,pic_square,pic,page_url from page where "
      "page_id IN (select page_id from page_fan where uid = me())";
  return jwapi::CompactJson(queries);
}

void FBDataManager::LoadFriends() {
  // A non-null loader_ marks the running load; a call made meanwhile is dropped, not queued.
  if (loader_ != nullptr) {
    return;
  }
  std::string query = FriendsQuery();
  loader_ = std::make_unique<AsyncFriendsLoader>(FqlUrlForQuery(query));
  loader_->WhenDone = [this] { OnFriendsLoaded(); };
  loader_->Start();
}

void FBDataManager::OnFriendsLoaded() {
  if (loader_ == nullptr) {
    return;
  }
  // Copied, because the loader that owns the text is destroyed next.
  const std::string reply = loader_->GetResponse();
  // The loader goes in every case, also after a service error, so that the next call loads.
  loader_.reset();
  // Only `me` is carried over. After a service error or an unreadable reply the lists are
  // published empty, the user's own record stays, and WhenFriendsLoaded is not called.
  auto data = std::make_shared<FBFriendData>();
  data->me = data_->me;
  if (CheckGraphError(reply)) {
    data_ = std::move(data);
    return;
  }
  Json::Value value;
  if (!jwapi::ParseJsonText(reply, value) || !value.isObject()) {
    data_ = std::move(data);
    return;
  }
  ReadFriendsReply(value["data"], *data);
  // Published before the callback, so a handler that reads the manager sees the new data.
  data_ = std::move(data);
  // Called through a copy, so a handler may replace or clear WhenFriendsLoaded while it runs.
  const auto done = WhenFriendsLoaded;
  if (done) {
    done(std::to_string(data_->me.id));
  }
}

// Someone who is both a friend and a subscription gets two entries with the same address.
std::vector<jwtalk::Roster> FBDataManager::GetFriendLists() const {
  std::vector<jwtalk::Roster> entries;
  entries.reserve(data_->friends.size() + data_->subscriptions.size());
  for (const FBUserRecord& user : data_->friends) {
    entries.push_back(MakeRosterEntry(user));
  }
  for (const FBUserRecord& user : data_->subscriptions) {
    jwtalk::Roster entry = MakeRosterEntry(user);
    entry.groups = {"subscription"};
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Unlike a failed load, this also clears `me`. Snapshots held by workers stay valid, since they
// share ownership.
void FBDataManager::Reset() {
  loader_.reset();
  data_ = std::make_shared<FBFriendData>();
}

}  // namespace kerv
