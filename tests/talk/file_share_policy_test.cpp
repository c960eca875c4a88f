/*
 * Exercises the file-sharing policy as a sequence of events and questions. Each test builds one
 * policy, feeds it roster, blacklist, clip request or clip answer events, and asks it in between,
 * so an expectation depends on the calls above it. Friendship, the blacklist and outstanding clip
 * requests steer AllowOffer; accepted clip answers steer KeyForSend. Moving or dropping a step
 * changes what the later lines prove.
 */
#include "talk/file_share_policy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jwtalk {
namespace {

const net::Jid kAnn("ann@chat.example/pc");
const net::Jid kCarl("carl@chat.example/pc");

// The resource is dropped here, which is what lets a test ask about another resource of the same
// friend.
Roster Item(const net::Jid& jid, int32_t operation) {
  return Roster::RosterFor(jid.BareJid(), operation);
}

FileShareManifest Files(const std::vector<std::string>& names) {
  FileShareManifest manifest;
  for (const std::string& name : names) {
    manifest.items.push_back(FileShareItem{FileShareItem::kFile, name, 1, 0, 0, {}});
  }
  return manifest;
}

TEST(FileSharePolicy, FriendsFollowTheRosterItsPushesAndTheBlacklist) {
  FileSharePolicy policy;
  const FileShareManifest manifest = Files({"a.txt"});
  EXPECT_FALSE(policy.AllowOffer(kAnn, manifest)) << "no roster yet: everyone is a stranger";
  policy.OnRoster({{Item(kAnn, Roster::kPresent)}, /*error=*/false});
  EXPECT_TRUE(policy.AllowOffer(kAnn, manifest));
  EXPECT_TRUE(policy.AllowOffer(net::Jid("ann@chat.example/phone"), manifest))
      << "every resource of a friend";
  policy.OnRoster({{}, /*error=*/true});
  EXPECT_TRUE(policy.AllowOffer(kAnn, manifest)) << "a failed fetch keeps the friends";

  policy.OnRosterPush({Item(kCarl, Roster::kPresent)});
  EXPECT_TRUE(policy.AllowOffer(kCarl, manifest));
  policy.OnRosterPush({Item(kCarl, Roster::kRemoved)});
  EXPECT_FALSE(policy.AllowOffer(kCarl, manifest));
  policy.OnRosterPush({Item(kAnn, Roster::kNone)});
  EXPECT_FALSE(policy.AllowOffer(kAnn, manifest)) << "no longer two-way";

  // Ann has to be a friend again before she is blocked. Otherwise the refusal below could come
  // from her being a stranger and would say nothing about the blacklist.
  policy.OnRosterPush({Item(kAnn, Roster::kPresent)});
  policy.OnBlockedList({kAnn.BareJid()});
  EXPECT_FALSE(policy.AllowOffer(kAnn, manifest));
  policy.SetStrangersAllowed(true);
  EXPECT_FALSE(policy.AllowOffer(kAnn, manifest)) << "the blacklist holds for strangers too";
  // Carl was removed from the roster above, so he passes here as a stranger.
  EXPECT_TRUE(policy.AllowOffer(kCarl, manifest));
  policy.OnBlockedList({});
  EXPECT_TRUE(policy.AllowOffer(kAnn, manifest));
}

TEST(FileSharePolicy, AStrangersClipAnswerPassesOnceWithExactlyTheAskedPictures) {
  const std::string a(40, 'a');
  const std::string b(40, 'b');
  struct Case {
    const char* what;
    net::Jid from;
    FileShareManifest manifest;
    bool allowed;
  };
  FileShareManifest folder = Files({a + ".png", b + ".png"});
  folder.items[1].type = FileShareItem::kFolder;
  // The cases share one policy and their order matters. The refused offers come first and must not
  // use up the request, so the asked pictures still pass, in the order b, a. That success uses the
  // request up, and the same pair is then refused.
  const Case cases[] = {
      {"another resource", net::Jid("carl@chat.example/phone"), Files({a + ".png", b + ".png"}),
       false},
      {"one picture short", kCarl, Files({a + ".png"}), false},
      {"one more item", kCarl, Files({a + ".png", b + ".png", "run.sh"}), false},
      {"a picture twice", kCarl, Files({a + ".png", a + ".png", b + ".png"}), false},
      {"a folder of the name", kCarl, folder, false},
      {"the asked pictures", kCarl, Files({b + ".png", a + ".png"}), true},
      {"the same once more", kCarl, Files({a + ".png", b + ".png"}), false},
  };
  FileSharePolicy policy;
  policy.OnClipRequestSent(RequestFile{kCarl, "", {a, b}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(policy.AllowOffer(c.from, c.manifest), c.allowed);
  }
}

TEST(FileSharePolicy, OnlyASendThatAnswersAnAcceptedClipRequestHasNumberZero) {
  FileSharePolicy policy;
  policy.OnClipAnswerSent(RequestResult{kAnn, "iq7", /*accepted=*/true});
  policy.OnClipAnswerSent(RequestResult{kAnn, "iq8", /*accepted=*/false});
  const FileKey first = policy.KeyForSend("ann@chat.example", kAnn);
  const FileKey declined = policy.KeyForSend("iq8", kAnn);
  // Carl asks for iq7 before Ann does: his send must not consume the answer that was given to her.
  // The call for Ann below then gets number 0, and her second one an ordinary number.
  const FileKey elsewhere = policy.KeyForSend("iq7", kCarl);
  EXPECT_EQ(policy.KeyForSend("iq7", kAnn), (FileKey{"iq7", 0}));
  const FileKey again = policy.KeyForSend("iq7", kAnn);
  for (const FileKey& key : {first, declined, elsewhere, again}) {
    SCOPED_TRACE(key.text);
    EXPECT_NE(key.number, 0u);
  }
  EXPECT_EQ(first.text, "ann@chat.example");
  EXPECT_NE(first.number, declined.number);
  EXPECT_NE(elsewhere.number, again.number);
}

}  // namespace
}  // namespace jwtalk
