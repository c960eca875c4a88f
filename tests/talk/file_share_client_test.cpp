// Transfers between real talk pumps, each with its own talk thread, logged in to Prosody: the
// fs_* records both sides raise, the bytes that land, and the offers that are never shown.

#include "base/service_settings.h"
#include "config/config_impl.h"
#include "net/ssl_adapter.h"
#include "pump_session.h"
#include "storage/chat_domains.h"
#include "support/file_share_peer.h"
#include "support/fixtures.h"
#include "support/prosody_server.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"
#include "support/wait_until.h"
#include "talk/roster.h"
#include "talk/talk_message_id.h"
#include "talk/talk_pump.h"
#include "talk_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace jwtalk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::ProsodyServer;

constexpr auto kTransferCeiling = 180s;  // 50 MiB through a sanitized build on a busy machine
constexpr char kStrangerKey[] = "main.enable-stranger-file-share";

// The same size and seed give the same bytes, and different seeds make files distinguishable by
// digest. The bytes come in words of 8, with the last word cut to fit: for 38 bytes, four full
// words fill 32 and the fifth copy takes min(8, 6) = 6.
void WriteRandomFile(const fs::path& path, std::size_t size, unsigned seed) {
  fs::create_directories(path.parent_path());
  std::mt19937_64 random(seed);
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; i += sizeof(uint64_t)) {
    const uint64_t word = random();
    std::memcpy(&bytes[i], &word, std::min(sizeof word, size - i));
  }
  std::ofstream(path, std::ios::binary) << bytes;
}

// Every regular file below folder by its relative path, with its SHA-256.
std::map<std::string, std::string> Digests(const fs::path& folder) {
  std::map<std::string, std::string> digests;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      digests[fs::relative(entry.path(), folder).string()] =
          testing_support::Sha256HexOfFile(entry.path());
    }
  }
  return digests;
}

// Unlike Digests(), this lists folders too, so an empty folder or an unfinished file left behind
// by a transfer is noticed.
std::set<std::string> Entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    names.insert(fs::relative(entry.path(), folder).string());
  }
  return names;
}

// One account on a talk pump of its own, with everything its five transfer signals brought.
class Sharer : public sigslot::has_slots<> {
 public:
  // Connecting in the constructor, before SignOn(), means that no record can be raised while
  // nobody listens.
  Sharer() {
    pump.SignalFileShareOffer.connect(this, &Sharer::OnOffer);
    pump.SignalFileShareState.connect(this, &Sharer::OnState);
    pump.SignalFileShareProgress.connect(this, &Sharer::OnProgress);
    pump.SignalFileShareNextFile.connect(this, &Sharer::OnNextFile);
    pump.SignalFileShareRename.connect(this, &Sharer::OnRename);
    pump.SignalFileRequest.connect(this, &Sharer::OnFileRequest);
  }

  bool SignOn(const std::string& name, int port) {
    if (!user.SignOn(name, port)) {
      return false;
    }
    jid = net::Jid(name, ChatServerDomain(), "pc");
    pump.PostToTalkThread(MSG_ROSTER);  // as the client does at sign-on
    // Signing on counts as done only when the latest roster result came without its flag set, so
    // tests start with a pump that knows its user's friends.
    return Wait([&] { return !user.rosters.empty() && !user.rosters.back().second; });
  }

  // Processes events while it waits, and gives up with false once the ceiling is reached.
  static bool Wait(const std::function<bool()>& done, std::chrono::milliseconds ceiling = 20s) {
    return testing_support::WaitUntilProcessingEvents(done, ceiling);
  }

  // The states one session went through, in order.
  [[nodiscard]] std::vector<int> StatesOf(FileShareHandle session) const {
    // `states` mixes the records of all sessions in order of arrival, so filtering by handle keeps
    // each session's own order.
    std::vector<int> seen;
    for (const auto& [handle, state] : states) {
      if (handle == session) {
        seen.push_back(state);
      }
    }
    return seen;
  }
  // Relies on the order of the enum: offer and transfer come before FS_COMPLETE, while completion,
  // both cancels and failure start at it. A session without any record has not ended.
  [[nodiscard]] bool Ended(FileShareHandle session) const {
    const std::vector<int> seen = StatesOf(session);
    return !seen.empty() && seen.back() >= FS_COMPLETE;
  }

  talk_test::PumpUser user;
  // Refers into `user`, which therefore has to be declared before it.
  TalkPump& pump = user.pump;
  net::Jid jid;
  std::vector<FileShareOffer> offers;
  std::vector<std::pair<FileShareHandle, int>> states;
  // Progress and next-file records are kept without their session, so a test that runs several
  // sessions has to clear them or account for the earlier ones.
  std::vector<uint64_t> progress;
  std::vector<std::pair<std::string, uint64_t>> next_files;
  std::vector<std::pair<FileShareHandle, std::string>> renames;
  std::vector<RequestFile> file_requests;

 private:
  void OnOffer(const FileShareOffer& offer) { offers.push_back(offer); }
  void OnState(FileShareHandle session, FileShareState state) {
    states.emplace_back(session, state);
  }
  void OnProgress(FileShareHandle, uint64_t bytes) { progress.push_back(bytes); }
  void OnNextFile(FileShareHandle, const std::string& name, uint64_t size) {
    next_files.emplace_back(name, size);
  }
  void OnRename(FileShareHandle session, const std::string& name) {
    renames.emplace_back(session, name);
  }
  void OnFileRequest(const RequestFile& request) { file_requests.push_back(request); }
};

// Ann and Bob are friends; Carl is in nobody's roster; Dan is Bob's friend on Bob's blacklist;
// Eve, Bob's friend too, signs on only as a peer process of a test's own.
class FileShareClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ProsodyServer::Available()) << "prosody is not installed";
    talk_test::EnsureQtApp();
    jwbase::AppConfig().ClearSettings();
    // Taken before the change below so that TearDown() can put the process-wide settings back.
    saved_settings_ = jwbase::GetServiceSettings();
    jwbase::ServiceSettings settings = saved_settings_;
    settings.peer_local_address = "127.0.0.1";  // loopback only
    jwbase::SetServiceSettings(settings);
    net::SSLAdapter::SetExtraCaFile(ca_.ca_cert().string());
    const auto issued = ca_.IssueServerCert(ChatServerDomain());
    server_ = std::make_unique<ProsodyServer>(
        dir_.path() / "prosody",
        ProsodyServer::Options{ChatServerDomain(), issued.cert, issued.key});
    for (const char* user : {"ann", "bob", "carl", "dan", "eve"}) {
      server_->AddUser(user, std::string(user) + "-secret");
    }
    Befriend("ann", "bob");
    Befriend("dan", "bob");
    Befriend("eve", "bob");
    ASSERT_TRUE(server_->Start()) << server_->ReadLog();
    // Eve is left out: she has an account and a friendship but no pump here, since her test signs
    // her on from a separate process.
    for (const char* user : {"ann", "bob", "carl", "dan"}) {
      auto& sharer = sharers_[user];
      sharer = std::make_unique<Sharer>();
      ASSERT_TRUE(sharer->SignOn(user, server_->c2s_port())) << user;
    }
    // Dan stays in Bob's roster while his bare address is blacklisted. He signs on with the
    // resource "pc", so the entry has to match him whatever his resource is.
    bob().pump.PostToTalkThread(MSG_SET_BLOCKED,
                                NewJidListMessage({net::Jid("dan", ChatServerDomain(), "")}));
    // Both folders have to exist before a test begins: Entries() walks the inbox, and the
    // directory iterator throws when a folder is missing.
    fs::create_directories(outbox_);
    fs::create_directories(inbox_);
  }
  void TearDown() override {
    sharers_.clear();  // the pumps sign off and stop before the server goes
    net::SSLAdapter::SetExtraCaFile({});
    // Restored after the pumps are gone, so that none of them is still running when the settings
    // change.
    jwbase::SetServiceSettings(saved_settings_);
    jwbase::AppConfig().ClearSettings();
  }

  // Writes both directions, since each account's roster is separate. Called before the server
  // starts.
  void Befriend(const std::string& a, const std::string& b) {
    server_->AddRosterItem(a, net::Jid(b, ChatServerDomain(), "").Str(), b, "Friends");
    server_->AddRosterItem(b, net::Jid(a, ChatServerDomain(), "").Str(), a, "Friends");
  }
  // Valid for users signed on in SetUp(). For another name, operator[] would insert an empty
  // pointer.
  Sharer& ann() { return *sharers_["ann"]; }
  Sharer& bob() { return *sharers_["bob"]; }
  Sharer& carl() { return *sharers_["carl"]; }
  Sharer& dan() { return *sharers_["dan"]; }

  // Makes one item for each path, whatever a folder contains. A folder's size is the sum of the
  // regular files below it, so one with files of 1 and 38 bytes counts as 39; subfolders add
  // nothing.
  static FileShareManifest ManifestOf(const std::vector<fs::path>& paths) {
    FileShareManifest manifest;
    for (const fs::path& path : paths) {
      FileShareItem item;
      item.name = path.filename().string();
      if (fs::is_directory(path)) {
        item.type = FileShareItem::kFolder;
        for (const auto& entry : fs::recursive_directory_iterator(path)) {
          item.size += entry.is_regular_file() ? entry.file_size() : 0;
        }
      } else {
        item.size = fs::file_size(path);
      }
      manifest.items.push_back(item);
    }
    return manifest;
  }

  // `from` offers the files of the outbox to Bob; the offer Bob was shown, or none when
  // `from`'s session ended first (refused) or nothing came within the ceiling.
  std::optional<FileShareOffer> OfferToBob(Sharer& from, const std::string& key,
                                           const std::vector<std::string>& names) {
    std::vector<fs::path> paths;
    for (const std::string& name : names) {
      paths.push_back(outbox_ / name);
    }
    // The offer lists grow through the whole test, so a new offer is recognised by the count taken
    // before sharing, not by the list being non-empty.
    const std::size_t shown = bob().offers.size();
    const std::size_t sent = from.offers.size();
    EXPECT_TRUE(from.pump.ShareFiles(key, bob().jid, outbox_.string(), ManifestOf(paths)));
    if (!Sharer::Wait([&] { return from.offers.size() > sent; })) {
      ADD_FAILURE() << "the sender never saw its own offer";
      return std::nullopt;
    }
    // This is the sender's handle. Bob's side of the same transfer has a different one, so callers
    // take his from the returned offer and the sender's from offers.back().
    const FileShareHandle session = from.offers.back().session;
    // The result is ignored on purpose: shown, refused and timed out are told apart by the count
    // that follows. Watching for the sender's end spares a refused offer the full wait.
    Sharer::Wait([&] { return bob().offers.size() > shown || from.Ended(session); });
    if (bob().offers.size() == shown) {
      return std::nullopt;
    }
    return bob().offers.back();
  }

  // Declared first, as the CA and both folder paths are built from it, and so destroyed last,
  // after the server that keeps its files in it.
  testing_support::TempDir dir_;
  testing_support::TestCa ca_{dir_.path()};
  jwbase::ServiceSettings saved_settings_;
  std::unique_ptr<ProsodyServer> server_;
  std::map<std::string, std::unique_ptr<Sharer>> sharers_;
  const fs::path outbox_ = dir_.path() / "outbox";
  const fs::path inbox_ = dir_.path() / "inbox";
};

TEST_F(FileShareClientTest, AFileAndAFolderArriveWholeWithEveryRecordOnBothSides) {
  WriteRandomFile(outbox_ / "big.bin", 50u << 20, 1);
  std::ofstream(inbox_ / "big.bin") << "held";  // the arrival takes the next free name
  const fs::path folder = outbox_ / "photos 相册";
  for (int i = 0; i < 200; ++i) {
    // Spreads the files over three depths: pic 3 goes to the top, pic 4 into the first subfolder
    // and pic 5 into "day two" below it. Sizes rise with the index, so pic 5 has 1 + 5 * 37 = 186
    // bytes. Spaces and non-ASCII letters occur at each depth.
    const fs::path sub = i % 3 == 0   ? fs::path()
                         : i % 3 == 1 ? fs::path("trip 旅行")
                                      : fs::path("trip 旅行") / "day two";
    WriteRandomFile(folder / sub / ("pic " + std::to_string(i) + " 图.jpg"), 1 + i * 37, 100 + i);
  }

  // One file, whose final name comes back as a rename.
  const std::optional<FileShareOffer> offer = OfferToBob(ann(), "", {"big.bin"});
  ASSERT_TRUE(offer.has_value());
  // A copy, not a reference, because the next offer may move the elements of the vector.
  const FileShareOffer sent = ann().offers.back();
  EXPECT_TRUE(sent.user_sends);
  EXPECT_FALSE(offer->user_sends);
  EXPECT_NE(sent.key.number, 0u) << "a user's send is no clip answer";
  EXPECT_EQ(offer->key, sent.key);
  EXPECT_EQ(offer->remote_jid, ann().jid);
  EXPECT_EQ(sent.remote_jid, bob().jid);
  ASSERT_EQ(offer->manifest.items.size(), 1u);
  EXPECT_EQ(offer->manifest.items[0].size, 50u << 20);
  EXPECT_TRUE(bob().pump.AcceptFileShare(offer->session, true, inbox_.string()));
  // Each side records its end on its own, so both have to be awaited before either is checked.
  ASSERT_TRUE(Sharer::Wait([&] { return bob().Ended(offer->session) && ann().Ended(sent.session); },
                           kTransferCeiling));
  EXPECT_EQ(bob().StatesOf(offer->session), (std::vector<int>{FS_OFFER, FS_TRANSFER, FS_COMPLETE}));
  EXPECT_EQ(ann().StatesOf(sent.session), (std::vector<int>{FS_OFFER, FS_TRANSFER, FS_COMPLETE}));
  // "big.bin" was already taken in the inbox, so the received bytes are looked for under
  // "big-1.bin".
  EXPECT_EQ(testing_support::Sha256HexOfFile(inbox_ / "big-1.bin"),
            testing_support::Sha256HexOfFile(outbox_ / "big.bin"));
  EXPECT_EQ(bob().renames,
            (std::vector<std::pair<FileShareHandle, std::string>>{{offer->session, "big-1.bin"}}));
  ASSERT_FALSE(bob().progress.empty());
  // The numbers are running totals, so they may repeat but not fall. The last one may stay below
  // the full size, which is why it is only bounded.
  EXPECT_TRUE(std::is_sorted(bob().progress.begin(), bob().progress.end()));
  EXPECT_LE(bob().progress.back(), 50u << 20);
  // The next-file record carries the sender's name, even though the file ends up under another
  // one.
  EXPECT_EQ(bob().next_files,
            (std::vector<std::pair<std::string, uint64_t>>{{"big.bin", 50u << 20}}));

  // A folder, whose files arrive one by one under a top folder of its own.
  bob().next_files.clear();
  const std::optional<FileShareOffer> folder_offer =
      OfferToBob(ann(), "", {folder.filename().string()});
  ASSERT_TRUE(folder_offer.has_value());
  const FileShareOffer folder_sent = ann().offers.back();
  EXPECT_NE(folder_sent.key.number, sent.key.number) << "every send has a number of its own";
  EXPECT_NE(folder_offer->session, offer->session);
  EXPECT_EQ(folder_offer->manifest.items.at(0).type, FileShareItem::kFolder);
  EXPECT_TRUE(bob().pump.AcceptFileShare(folder_offer->session, true, inbox_.string()));
  ASSERT_TRUE(Sharer::Wait(
      [&] { return bob().Ended(folder_offer->session) && ann().Ended(folder_sent.session); },
      kTransferCeiling));
  EXPECT_EQ(bob().StatesOf(folder_offer->session).back(), FS_COMPLETE);
  EXPECT_EQ(ann().StatesOf(folder_sent.session).back(), FS_COMPLETE);
  EXPECT_EQ(Digests(inbox_ / folder.filename()), Digests(folder));
  EXPECT_EQ(bob().next_files.size(), 200u);
  ASSERT_EQ(bob().renames.size(), 2u) << "a one-item session renames at its end";
  // The folder's name was free, so the rename record repeats the name it was sent under.
  EXPECT_EQ(bob().renames[1].second, folder.filename().string());
  // A name that starts with a dot would be a working file that the transfer failed to remove.
  for (const std::string& entry : Entries(inbox_)) {
    EXPECT_NE(fs::path(entry).filename().string().front(), '.') << "left over: " << entry;
  }
}

TEST_F(FileShareClientTest, EitherSideEndsItNothingIsLeftAndLateRequestsChangeNothing) {
  // Large enough that a cancel sent at the transfer's start arrives before its end.
  WriteRandomFile(outbox_ / "a.bin", 64u << 20, 2);
  // Each row says who ends the session and at which stage. The side that acts records a local
  // cancel and the other a remote one, both for an open offer and for a running transfer.
  struct Row {
    const char* what;
    bool receiver_acts;
    bool accept_first;
    int receiver_end;
    int sender_end;
  };
  const Row rows[] = {
      {"the receiver declines", true, false, FS_LOCAL_CANCEL, FS_REMOTE_CANCEL},
      {"the sender withdraws its offer", false, false, FS_REMOTE_CANCEL, FS_LOCAL_CANCEL},
      {"the receiver cancels the transfer", true, true, FS_LOCAL_CANCEL, FS_REMOTE_CANCEL},
      {"the sender cancels the transfer", false, true, FS_REMOTE_CANCEL, FS_LOCAL_CANCEL},
  };
  std::set<FileShareHandle> handles;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::optional<FileShareOffer> offer = OfferToBob(ann(), "", {"a.bin"});
    ASSERT_TRUE(offer.has_value());
    const FileShareHandle received = offer->session;
    const FileShareHandle sent = ann().offers.back().session;
    // Handles of both users go into one set, so they must differ between the two pumps as well as
    // between the rows: eight distinct values by the end.
    EXPECT_TRUE(handles.insert(received).second && handles.insert(sent).second)
        << "a handle is never given twice";
    if (row.accept_first) {
      bob().pump.AcceptFileShare(received, true, inbox_.string());
      // The first state is the offer, so a second one means that the session has moved on and the
      // cancel below meets a transfer instead of an open offer.
      ASSERT_TRUE(Sharer::Wait([&] { return bob().StatesOf(received).size() >= 2; }));
    }
    if (row.receiver_acts) {
      if (row.accept_first) {
        bob().pump.CancelFileShare(received);
      } else {
        // Declining is an accept call with false; no folder is needed then.
        bob().pump.AcceptFileShare(received, false, {});
      }
    } else {
      ann().pump.CancelFileShare(sent);
    }
    ASSERT_TRUE(Sharer::Wait([&] { return bob().Ended(received) && ann().Ended(sent); }));
    EXPECT_EQ(bob().StatesOf(received).back(), row.receiver_end);
    EXPECT_EQ(ann().StatesOf(sent).back(), row.sender_end);

    // Requests for an ended session, or for a number no session had, do nothing.
    const std::size_t bob_states = bob().states.size();
    const std::size_t ann_states = ann().states.size();
    bob().pump.CancelFileShare(received);
    bob().pump.AcceptFileShare(received, true, inbox_.string());
    // The handles seen here are counted closely enough that adding 1000 gives one that belongs to
    // no session.
    bob().pump.ModifyFileShare(FileShareHandle{received.id + 1000}, "x", inbox_.string());
    ann().pump.CancelFileShare(sent);
    // A share to a bare address is refused at once: its log line shows that the requests
    // queued before it were handled.
    talk_test::LogCapture log(net::LogSeverity::kWarning);
    const FileShareManifest manifest = ManifestOf({outbox_ / "a.bin"});
    ann().pump.ShareFiles("", bob().jid.BareJid(), outbox_.string(), manifest);
    bob().pump.ShareFiles("", ann().jid.BareJid(), outbox_.string(), manifest);
    // Each pump has its own talk thread and queue, so each needs its own marker line. The count
    // checks would prove nothing if the late requests were still waiting.
    ASSERT_TRUE(Sharer::Wait([&] {
      return log.Contains("file share not started to " + bob().jid.BareJid().Str()) &&
             log.Contains("file share not started to " + ann().jid.BareJid().Str());
    })) << log.all();
    EXPECT_EQ(bob().states.size(), bob_states);
    EXPECT_EQ(ann().states.size(), ann_states);
    // The inbox is shared by all rows, so something left by an earlier row would be caught here
    // too.
    EXPECT_TRUE(Entries(inbox_).empty()) << "nothing unfinished is kept";
  }
}

TEST_F(FileShareClientTest, SigningOffEndsTheTransfersOfBothSidesAndLeavesNothing) {
  WriteRandomFile(outbox_ / "a.bin", 64u << 20, 3);
  const std::optional<FileShareOffer> offer = OfferToBob(ann(), "", {"a.bin"});
  ASSERT_TRUE(offer.has_value());
  const FileShareHandle sent = ann().offers.back().session;
  bob().pump.AcceptFileShare(offer->session, true, inbox_.string());
  // Two states mean that the offer was accepted and the transfer is under way when Bob signs off.
  ASSERT_TRUE(Sharer::Wait([&] { return bob().StatesOf(offer->session).size() >= 2; }));
  bob().pump.AbortLogin();  // the session, and with it its file-share client, goes
  ASSERT_TRUE(Sharer::Wait([&] { return bob().Ended(offer->session) && ann().Ended(sent); }));
  // Bob's pump still reports the end of his session after the sign-off, and it counts as his own
  // cancel, not as a failure.
  EXPECT_EQ(bob().StatesOf(offer->session).back(), FS_LOCAL_CANCEL);
  EXPECT_EQ(ann().StatesOf(sent).back(), FS_REMOTE_CANCEL) << "the peer heard of it";
  EXPECT_TRUE(Entries(inbox_).empty());
}

// Eve's process is killed while she sends to Bob: her server tells Bob she has gone, and his
// side ends in 6 at once, with nothing of the file left.
TEST_F(FileShareClientTest, APeerProcessKilledMidTransferEndsItIn6AndLeavesNothing) {
  WriteRandomFile(outbox_ / "big.bin", 32u << 20, 4);
  net::Status available;
  available.available = true;
  available.show = net::Status::kShowOnline;
  // A server reports that a contact has gone only to resources that have announced themselves. Bob
  // does so first; otherwise only the silence limit would end his session.
  bob().pump.PostToTalkThread(MSG_PRESENCE_OUT,
                              std::make_unique<net::TypedMessageData<net::Status>>(available));
  testing_support::FileSharePeer::Plan plan;
  plan.port = server_->c2s_port();
  plan.ca = ca_.ca_cert();
  plan.jid = net::Jid("eve", ChatServerDomain(), "peer").Str();
  plan.password = "eve-secret";
  plan.offer = outbox_ / "big.bin";
  plan.offer_to = bob().jid.Str();
  testing_support::FileSharePeer eve(dir_.path() / "eve", plan);
  ASSERT_TRUE(Sharer::Wait([&] { return !bob().offers.empty(); }, 60s)) << eve.Output();
  const FileShareHandle session = bob().offers.back().session;
  bob().pump.AcceptFileShare(session, true, inbox_.string());
  // Waits for progress instead of a state, so that bytes have certainly arrived and there is
  // something to clean up when Eve is killed.
  ASSERT_TRUE(Sharer::Wait([&] { return !bob().progress.empty(); }, 60s)) << eve.Output();
  eve.Kill();
  const auto killed = std::chrono::steady_clock::now();
  ASSERT_TRUE(Sharer::Wait([&] { return bob().Ended(session); }, 60s));
  // The bound lies well below the silence limit, so passing it shows that the server's notice
  // ended the session and not the timeout.
  EXPECT_LT(std::chrono::steady_clock::now() - killed, 15s) << "the silence limit is 30 s";
  // A killed process cannot send a cancel, so the end is a failure, not FS_REMOTE_CANCEL.
  EXPECT_EQ(bob().StatesOf(session), (std::vector<int>{FS_OFFER, FS_TRANSFER, FS_FAILURE}));
  EXPECT_TRUE(Entries(inbox_).empty());
}

TEST_F(FileShareClientTest, OffersThePolicyRefusesAreNeverShown) {
  std::ofstream(outbox_ / "a.txt") << "hello";
  // The request names the picture by this 40-letter key, while the shared file carries the same
  // key plus ".png".
  const std::string clip(40, 'c');
  std::ofstream(outbox_ / (clip + ".png")) << "picture";
  std::ofstream(outbox_ / (std::string(40, 'd') + ".png")) << "another";
  // Bob asks Carl, a stranger, for one clip picture, and Carl agrees.
  RequestFile ask;
  ask.jid = carl().jid;
  ask.files = {clip};
  bob().pump.PostToTalkThread(MSG_SEND_FILE_REQUEST,
                              std::make_unique<net::TypedMessageData<RequestFile>>(ask));
  ASSERT_TRUE(Sharer::Wait([&] { return !carl().file_requests.empty(); }));
  // The id ties the answer to the question: Carl sends it back with his agreement and later passes
  // it as the key of the share.
  const RequestFile request = carl().file_requests.back();
  carl().pump.PostToTalkThread(MSG_FILE_SHARE_REQUEST,
                               std::make_unique<net::TypedMessageData<RequestResult>>(
                                   RequestResult{bob().jid, request.id, /*accepted=*/true}));

  struct Row {
    const char* what;
    const char* from;  // the user
    bool strangers_allowed;
    std::string key;
    std::vector<std::string> names;
    bool shown;
    uint32_t number;  // of a shown offer's key; 1 stands for any number but 0
  };
  // The order of the rows matters. Carl's answer with the asked picture uses up Bob's request, so
  // the same offer in the following row is refused. The blacklist outranks both friendship and the
  // setting that admits strangers.
  const Row rows[] = {
      {"a stranger", "carl", false, "", {"a.txt"}, false, 1},
      {"a blacklisted friend", "dan", false, "", {"a.txt"}, false, 1},
      {"a blacklisted friend, strangers allowed", "dan", true, "", {"a.txt"}, false, 1},
      {"a stranger's other picture", "carl", false, "", {std::string(40, 'd') + ".png"}, false, 1},
      {"a stranger answering with the asked picture",
       "carl",
       false,
       request.id,
       {clip + ".png"},
       true,
       0},
      {"the same answer once more", "carl", false, request.id, {clip + ".png"}, false, 1},
      {"a stranger, strangers allowed", "carl", true, "", {"a.txt"}, true, 1},
      {"a friend", "ann", false, "", {"a.txt"}, true, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Set for each row, so that a permission given in one row does not carry over to the next.
    jwbase::AppConfig().SetValue(kStrangerKey, row.strangers_allowed);
    Sharer& from = *sharers_[row.from];
    const std::optional<FileShareOffer> offer = OfferToBob(from, row.key, row.names);
    const FileShareHandle sent = from.offers.back().session;
    if (!row.shown) {
      EXPECT_FALSE(offer.has_value());
      // A refused offer fails for the sender without a transfer state, unlike one that Bob
      // declines himself, which ends as a remote cancel.
      EXPECT_EQ(from.StatesOf(sent), (std::vector<int>{FS_OFFER, FS_FAILURE}));
      continue;
    }
    ASSERT_TRUE(offer.has_value());
    // Compares only whether the two are zero. The clip answer has number 0; for other shown offers
    // the 1 in the table matches any number but 0.
    EXPECT_EQ(offer->key.number == 0, row.number == 0);
    // A shown offer is declined and its end awaited, so the next row starts with no open session
    // and the inbox stays empty.
    bob().pump.AcceptFileShare(offer->session, false, {});
    ASSERT_TRUE(Sharer::Wait([&] { return from.Ended(sent); }));
  }
  EXPECT_TRUE(Entries(inbox_).empty());
}

}  // namespace
}  // namespace jwtalk
