// The two loads of the feed network that must stay quick: a 200-post news-feed page converted
// on the worker (target: 100 ms, with the JSON parse alone as the baseline) and the friends
// reply taken on the UI thread (1,000 friends, 20 lists, 5,000 member rows; target: 20 ms).

#include "base/jwapi/json_text.h"
#include "social/fb_data_manager.h"
#include "social/feed.h"
#include "social/feed_page_parse.h"

#include <benchmark/benchmark.h>
#include <json/value.h>

#include <string>

namespace {

// Builds service replies as JSON text in memory and times how fast they become records, with no
// network involved. PageReply and Friends supply the page benchmarks, FriendsReply the friends
// one, and kFriends makes post actors, friend records and list members draw on the same 1,000
// numbers from 1000 up. Inputs are made before the loops and stay out of the time; a wrong count
// of results ends the run with an error.
constexpr int kFriends = 1000;

std::string PageReply(int posts) {
  std::string text = R"({"data":[)";
  for (int i = 0; i < posts; ++i) {
    // The actor wraps at kFriends, while i + 1 keeps post_id unique: posts 0 and 1000 would be
    // "1000_1" and "1000_1001". With 200 posts the actors are 1000 to 1199, all different.
    const std::string uid = std::to_string(1000 + i % kFriends);
    text += i == 0 ? "" : ",";
    text += std::string(R"({"post_id":")") + uid + "_" + std::to_string(i + 1) +
            R"(","actor_id":)" + uid + R"(,"source_id":)" + uid + R"(,"created_time":)" +
            std::to_string(1300000000 + i) + R"(,"updated_time":)" +
            std::to_string(1300000000 + i) +
            R"(,"type":46,"message":"A status update with some words in it, number )" +
            std::to_string(i) + R"(","comments":{"count":3},"likes":{"count":7}})";
  }
  return text + "]}";
}

kerv::FBFriendData Friends() {
  kerv::FBFriendData data;
  for (int i = 0; i < kFriends; ++i) {
    kerv::FBUserRecord user;
    // Ids here are the negatives of the numbers in PageReply: actor 1005 there is -1005 here.
    user.id = -(1000 + i);
    user.name = "Friend " + std::to_string(i);
    data.friends.push_back(user);
  }
  return data;
}

std::string FriendsReply() {
  std::string lists;
  std::string members;
  std::string friends;
  for (int l = 0; l < 20; ++l) {
    lists += l == 0 ? "" : ",";
    lists += std::string(R"({"flid":"L)") + std::to_string(l) + R"(","owner":1,"name":"List )" +
             std::to_string(l) + R"(","type":"user_created"})";
  }
  for (int i = 0; i < 5000; ++i) {
    members += i == 0 ? "" : ",";
    // As 20 divides 1,000, a friend meets the same list in each round: rows 7, 1007, 2007, 3007
    // and 4007 all pair uid 1007 with L7. The 5,000 rows hold 1,000 distinct pairs.
    members += std::string(R"({"uid":)") + std::to_string(1000 + i % kFriends) + R"(,"flid":"L)" +
               std::to_string(i % 20) + R"("})";
  }
  for (int i = 0; i < kFriends; ++i) {
    friends += i == 0 ? "" : ",";
    friends += std::string(R"({"uid":)") + std::to_string(1000 + i) + R"(,"username":"u)" +
               std::to_string(i) + R"(","name":"Friend )" + std::to_string(i) +
               R"(","pic_small":"https://img.test/)" + std::to_string(i) +
               R"(_s.jpg","pic_square":"https://img.test/)" + std::to_string(i) + R"(_q.jpg"})";
  }
  return R"({"data":[{"name":"Flist","fql_result_set":[)" + lists +
         R"(]},{"name":"Flists","fql_result_set":[)" + members +
         R"(]},{"name":"Friends","fql_result_set":[)" + friends +
         R"(]},{"name":"MyInfo","fql_result_set":[{"uid":1,"name":"Me"}]}]})";
}

void BM_PageJsonParseOnly(benchmark::State& state) {
  const std::string reply = PageReply(200);
  for (auto _ : state) {
    Json::Value value;
    benchmark::DoNotOptimize(jwapi::ParseJsonText(reply, value));
  }
}
BENCHMARK(BM_PageJsonParseOnly)->Unit(benchmark::kMillisecond);

void BM_PageConvert200Posts(benchmark::State& state) {
  const std::string reply = PageReply(200);
  const kerv::FBFriendData users = Friends();
  for (auto _ : state) {
    const auto feeds = kerv::ParseStreamPosts(reply, users, nullptr, false);
    // SkipWithError only marks the run as failed; the break is what leaves the loop.
    if (feeds.size() != 200) {
      state.SkipWithError("not every post converted");
      break;
    }
  }
}
BENCHMARK(BM_PageConvert200Posts)->Unit(benchmark::kMillisecond);

void BM_FriendsLoaded(benchmark::State& state) {
  const std::string reply = FriendsReply();
  for (auto _ : state) {
    Json::Value value;
    (void)jwapi::ParseJsonText(reply, value);
    // Fresh in each round, so the count below covers one reply only; it also guards the front()
    // call after it.
    kerv::FBFriendData data;
    kerv::ReadFriendsReply(value["data"], data);
    if (data.friends.size() != kFriends) {
      state.SkipWithError("friends missing");
      break;
    }
    benchmark::DoNotOptimize(data.friends.front().list_names.size());
  }
}
BENCHMARK(BM_FriendsLoaded)->Unit(benchmark::kMillisecond);

}  // namespace
