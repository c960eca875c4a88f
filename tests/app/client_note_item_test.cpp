// A shared note's story item on the signed-on Client against the local service: the item asks
// blog.get through the Client's REST client on the Client's pool; when the service refuses it,
// the item reads the note table instead (off the UI thread) and shows that note without its
// script; reloads asked while a request runs send nothing more.
#include "app/client.h"
#include "app/feed_session_adapter.h"
#include "appdata/translation_catalogue.h"
#include "base/jwapi/rest_client.h"
#include "base/secret_string.h"
#include "client_test_support.h"
#include "local_service_client.h"
#include "photo/blog_feed_ctrl.h"
#include "photo/note_page.h"
#include "storage/jid_convert.h"
#include "support/local_service.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;
using testing_support::LocalService;

// The data set's newest note: blog stories come every sixth story, the first at number 46.
constexpr int64_t kNoteId = 46;

class NoteItemOnSignedOnClient : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service_.Start()) << "the local service did not start:\n" << service_.ReadOutput();
    setup_ = std::make_unique<LocalServiceClientSetup>(service_, dir_.path() / "home", "en",
                                                       appdata::kLangEnUs);
    SetNotePageFolder(dir_.path() / "notes");
    ASSERT_FALSE(LoadDemoSocialProfile(service_).empty());
    ClientParts parts = LocalServiceClientParts(clock_);
    parts.feed_session = MakeFeedSession;
    client_ = std::make_unique<Client>(std::move(parts));
    client_->Start(false, false, "");
    ASSERT_TRUE(client_->CheckStart(LocalService::kDemoNode));
    ASSERT_TRUE(LogInDemoAccount(*client_, *clock_));
    ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
        [&] { return client_->GetRestClient().HasSessionKey(); }, 30s))
        << "no session key from the chat connection";
  }
  void TearDown() override {
    client_.reset();
    SetNotePageFolder({});
    setup_.reset();
  }

  // The logged calls of REST method `method`, and the FQL queries that hold `text`.
  std::vector<Json::Value> RestCalls(const std::string& method) const {
    std::vector<Json::Value> calls;
    for (const Json::Value& call : kerv::WebRequestLog(service_).Requests("/restserver.do")) {
      if (call["form"]["method"].asString() == method) {
        calls.push_back(call);
      }
    }
    return calls;
  }
  size_t FqlQueries(const std::string& text) const {
    size_t count = 0;
    for (const Json::Value& query : kerv::WebRequestLog(service_).Requests("/fql")) {
      count += query["query"]["q"].asString().find(text) != std::string::npos ? 1 : 0;
    }
    return count;
  }

  testing_support::TempDir dir_;
  LocalService service_{dir_.path() / "service", {.peers = false}};
  std::unique_ptr<LocalServiceClientSetup> setup_;
  FakeScheduler* clock_ = nullptr;
  std::unique_ptr<Client> client_;
};

TEST_F(NoteItemOnSignedOnClient, ARefusedBlogGetFallsBackToTheNoteTableAndReloadsMeanwhileWait) {
  ASSERT_NE(client_->GetFeedSession(), nullptr);
  Feed story;
  story.type = 1;
  story.stype = 102;
  story.biz = "shared_note_item";
  story.blogid = kNoteId;
  story.ownerid = 1;  // not the note's author: blog.get refuses it, the note table has it
  kerv::WebRequestLog(service_).Clear();

  BlogFeedCtrlBase item(story, client_->GetFeedSession()->Session());
  ASSERT_TRUE(item.requesting()) << "the item asks as soon as it is made";
  item.RequestNote();  // two quick reloads while the first request runs
  item.RequestNote();
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return item.note_state() == BlogFeedCtrlBase::kShown; }, 30s));
  EXPECT_FALSE(item.requesting());

  const std::vector<Json::Value> calls = RestCalls("blog.get");
  ASSERT_EQ(calls.size(), 1U);
  EXPECT_EQ(calls[0]["form"]["id"].asString(), std::to_string(kNoteId));
  EXPECT_EQ(calls[0]["form"]["uid"].asString(), "1");
  EXPECT_EQ(FqlQueries("FROM note WHERE note_id=\"" + std::to_string(kNoteId) + "\""), 1U);

  ASSERT_NE(item.page(), nullptr);
  std::ifstream in(item.page()->path(), std::ios::binary);
  const std::string page{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_NE(page.find("We walked from the old bridge"), std::string::npos) << page;
  EXPECT_EQ(page.find("onerror"), std::string::npos);
  EXPECT_EQ(page.find("SCRIPT RAN"), std::string::npos);
}

}  // namespace
}  // namespace jwtalk
