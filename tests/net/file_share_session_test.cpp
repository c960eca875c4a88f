/*
 * Runs real sessions between accounts on a local Prosody server and checks what each side reports
 * and what ends up on disk. The fixture starts the server and logs in Ann and Bob; an offer is
 * made on the sender's talk thread and accepted on the receiver's, after which the sessions signal
 * states, file names and byte counts to that side's Recorder. The test thread polls the recorders
 * under their locks and touches a session only through its talk thread. An offer has to be seen
 * before it can be accepted, so waits separate the steps.
 */
#include "file_size_limit.h"
#include "file_tree.h"
#include "net/file_share_session_client.h"
#include "net/nice_thread.h"
#include "net/ssl_adapter.h"
#include "net/xml_element.h"
#include "net/xmpp_constants.h"
#include "support/file_share_peer.h"
#include "support/prosody_server.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"
#include "support/wait_until.h"
#include "test_talk_thread.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>

namespace fs = std::filesystem;

namespace {

using net_testing::RandomBytes;

using net_testing::Entries;
using net_testing::ReadFile;
using net_testing::WriteFile;

using namespace std::chrono_literals;
using net::FileShareItem;
using net::FileShareSession;
using net::FileShareState;
using net::XmppEngine;
using testing_support::ProsodyServer;
using testing_support::TempDir;
using testing_support::TestCa;
using testing_support::WaitUntil;

// What one side's sessions reported, on its talk thread; read from the test under the lock.
class Recorder : public sigslot::has_slots<> {
 public:
  // Connecting here, as the session is announced, lets its first state be recorded. A newer
  // session replaces the older one in session_, while created_ goes on counting.
  void OnCreate(FileShareSession* session) {
    session->SignalState.connect(this, &Recorder::OnState);
    session->SignalNextFile.connect(this, &Recorder::OnNextFile);
    session->SignalProgress.connect(this, &Recorder::OnProgress);
    std::lock_guard lock(mutex_);
    session_ = session;
    ++created_;
  }
  void OnDestroy(FileShareSession* session) {
    std::lock_guard lock(mutex_);
    // An older session may go after a newer one has been announced; its end must not clear the
    // newer pointer.
    if (session_ == session) {
      session_ = nullptr;
    }
  }
  void OnState(FileShareSession* session, FileShareState state) {
    std::lock_guard lock(mutex_);
    states_.push_back(state);
    // States from FS_COMPLETE up are final. The manifest is copied now because the session may be
    // destroyed before the test reads it.
    if (state >= net::FS_COMPLETE) {
      final_manifest_ = session->manifest();
    }
  }
  void OnNextFile(FileShareSession* session, uint64_t) {
    std::lock_guard lock(mutex_);
    next_files_.push_back(session->current_item_name());
  }
  void OnProgress(FileShareSession* session) {
    std::lock_guard lock(mutex_);
    // With no count to give, nothing is stored, so a non-empty progress list means that a byte
    // count has been reported.
    if (auto done = session->bytes_done()) {
      progress_.push_back(*done);
    }
  }

  // Forgets what earlier sessions reported.
  void Clear() {
    std::lock_guard lock(mutex_);
    states_.clear();
    next_files_.clear();
    progress_.clear();
  }
  std::vector<int> states() {
    std::lock_guard lock(mutex_);
    return {states_.begin(), states_.end()};
  }
  bool Ended() {
    std::lock_guard lock(mutex_);
    return !states_.empty() && states_.back() >= net::FS_COMPLETE;
  }
  bool HasState(int state) {
    std::lock_guard lock(mutex_);
    // The whole history is searched, so a poll cannot miss a state that was soon followed by
    // another. It also stays true until Clear().
    return std::find(states_.begin(), states_.end(), state) != states_.end();
  }
  int created() {
    std::lock_guard lock(mutex_);
    return created_;
  }
  std::vector<std::string> next_files() {
    std::lock_guard lock(mutex_);
    return next_files_;
  }
  std::vector<uint64_t> progress() {
    std::lock_guard lock(mutex_);
    return progress_;
  }
  net::FileShareManifest final_manifest() {
    std::lock_guard lock(mutex_);
    return final_manifest_;
  }
  // Talk thread only.
  FileShareSession* session() {
    // The lock covers only the read of the pointer. The caller uses the session after the lock is
    // released, which works only on the thread that creates and destroys sessions.
    std::lock_guard lock(mutex_);
    return session_;
  }

 private:
  std::mutex mutex_;
  FileShareSession* session_ = nullptr;
  int created_ = 0;
  std::vector<FileShareState> states_;
  std::vector<std::string> next_files_;
  std::vector<uint64_t> progress_;
  net::FileShareManifest final_manifest_;
};

// One logged-in account with its session client: members in the order they must go.
struct Peer {
  Recorder recorder;
  net::NiceThread nice;
  // Declared after recorder and nice, so it is destroyed before them: sessions on this thread
  // signal the one, and the client was given the other.
  std::unique_ptr<net_testing::TestTalkThread> talk =
      std::make_unique<net_testing::TestTalkThread>();
  net::FileShareSessionClient* client = nullptr;  // talk thread

  // The password is the user name with "-secret" added, as SetUp() registers it. False means the
  // stream did not open within 20 seconds, and client is then still null.
  bool Login(int port, const std::string& user, const std::string& resource) {
    talk->Login(net_testing::LoopbackSettings(user, user + "-secret", port, resource));
    if (!talk->WaitForState(XmppEngine::STATE_OPEN, 20s)) {
      return false;
    }
    talk->Run([&](net::XmppClient* xmpp) {
      net::FileShareSessionClient::Options options;
      options.stream.local_addresses = {"127.0.0.1"};
      // The tests with a vanished or stalled peer allow 15 seconds for the failure, so silence has
      // to count as loss well before that.
      options.silence_limit = 3s;
      client = net::StartTask(
          std::make_unique<net::FileShareSessionClient>(xmpp, &nice, std::move(options)));
      // Connected in the same Run() call that starts the client, so no offer handled on this
      // thread can slip in before the recorder listens.
      client->SignalSessionCreate.connect(&recorder, &Recorder::OnCreate);
      client->SignalSessionDestroy.connect(&recorder, &Recorder::OnDestroy);
    });
    return true;
  }
  // Callers read variables set by fn as soon as this returns, so Run() has to wait for it. With no
  // current session fn is not called and nothing is reported, so wait for a state first.
  void OnSession(const std::function<void(FileShareSession*)>& fn) {
    talk->Run([&](net::XmppClient*) {
      if (auto* session = recorder.session()) {
        fn(session);
      }
    });
  }
};

class FileShareOverProsody : public ::testing::Test {
 protected:
  void SetUp() override {
    // A missing server fails the tests rather than skipping them; a fatal failure here keeps the
    // test body from running.
    ASSERT_TRUE(ProsodyServer::Available()) << "prosody is not installed";
    // Must precede the logins, whose TLS check needs the authority that issued the server's
    // certificate. The setting is static, so TearDown() clears it for later tests.
    net::SSLAdapter::SetExtraCaFile(ca_.ca_cert().string());
    const auto issued = ca_.IssueServerCert("localhost");
    server_ = std::make_unique<ProsodyServer>(
        dir_ / "server", ProsodyServer::Options{"localhost", issued.cert, issued.key, true});
    for (const char* user : {"ann", "bob", "carl", "dora"}) {
      server_->AddUser(user, std::string(user) + "-secret");
    }
    // Entries go both ways so that each side can be told of the other's presence. Carl gets none:
    // he is the stranger.
    server_->AddRosterItem("ann", "bob@localhost", "Bob", "Friends");
    server_->AddRosterItem("bob", "ann@localhost", "Ann", "Friends");
    // Dora is the peer in a process of its own.
    for (const char* user : {"ann", "bob"}) {
      server_->AddRosterItem(user, "dora@localhost", "Dora", "Friends");
      server_->AddRosterItem("dora", std::string(user) + "@localhost", user, "Friends");
    }
    ASSERT_TRUE(server_->Start()) << server_->ReadLog();
    ASSERT_TRUE(ann_.Login(server_->c2s_port(), "ann", "pc"));
    ASSERT_TRUE(bob_.Login(server_->c2s_port(), "bob", "phone"));
    fs::create_directories(inbox_);
    fs::create_directories(outbox_);
  }
  void TearDown() override { net::SSLAdapter::SetExtraCaFile({}); }

  // Ann offers the paths to Bob as items of their own names.
  // Pictures (".png") are offered as images, whose receiver asks for them at their size.
  void Offer(const std::vector<fs::path>& paths,
             const std::function<void(net::FileShareManifest&)>& edit = {}) {
    net::FileShareManifest manifest;
    std::vector<std::string> locals;
    for (const auto& path : paths) {
      FileShareItem item;
      item.type = fs::is_directory(path)       ? FileShareItem::kFolder
                  : path.extension() == ".png" ? FileShareItem::kImage
                                               : FileShareItem::kFile;
      item.name = path.filename().string();
      // A folder is entered with size 0 here; Bob's final manifest holds the sum of its files, so
      // the real size is filled in later.
      item.size = item.type == FileShareItem::kFolder ? 0 : fs::file_size(path);
      if (item.type == FileShareItem::kImage) {
        item.width = item.height = 16;
      }
      manifest.items.push_back(item);
      locals.push_back(path.string());
    }
    // Runs after the sizes are read from disk, so a test can make the offer disagree with the
    // files. An empty function leaves it alone.
    if (edit) {
      edit(manifest);
    }
    ann_.talk->Run([&](net::XmppClient*) {
      ASSERT_NE(ann_.client->CreateSession(net::Jid("bob@localhost/phone"), {"ann@localhost", 1},
                                           manifest, locals),
                nullptr);
    });
  }
  void AcceptAtBob() {
    // Returns at once if the offer was seen earlier. A test that reuses the peers must call
    // Clear() first, or an old offer satisfies the wait.
    ASSERT_TRUE(WaitUntil([&] { return bob_.recorder.HasState(net::FS_OFFER); }, 20s));
    bob_.OnSession([&](FileShareSession* session) {
      session->set_local_folder(inbox_.string());
      session->Accept();
    });
  }
  // Hidden temporaries included: what a transfer left in the inbox.
  std::set<std::string> Inbox() { return Entries(inbox_); }

  // dir_ comes first since the authority and both boxes are built from its path. The peers come
  // last, so they are destroyed before the server and the directory they use.
  TempDir dir_;
  TestCa ca_{dir_.path()};
  std::unique_ptr<ProsodyServer> server_;
  fs::path outbox_ = dir_ / "outbox";
  fs::path inbox_ = dir_ / "inbox";
  Peer ann_;
  Peer bob_;
};

// The inbox already holds a file big.bin and a folder photos, so both arrivals must take a number
// and leave the old contents alone; clip.png meets no clash and keeps its name.
TEST_F(FileShareOverProsody, CarriesAFileAndAFolderWithEveryByteAndNameIntact) {
  const auto big = RandomBytes(50u << 20, 7);
  WriteFile(outbox_ / "big.bin", big);
  std::map<std::string, std::string> tree;
  for (int i = 0; i < 200; ++i) {
    // Files spread over three depths by i % 3. File i has i * 40 bytes, so file 0 is empty and the
    // 200 files add up to 796000 bytes.
    const std::string level = i % 3 == 0 ? "" : i % 3 == 1 ? "子 目录/" : "子 目录/deep two/";
    tree[level + "文件 " + std::to_string(i) + ".txt"] = RandomBytes(i * 40, i);
  }
  for (const auto& [path, bytes] : tree) {
    WriteFile(outbox_ / "photos" / path, bytes);
  }
  const auto picture = RandomBytes(3000, 9);
  WriteFile(outbox_ / "clip.png", picture);
  WriteFile(inbox_ / "big.bin", "already here");
  WriteFile(inbox_ / "photos" / "old.jpg", "old");

  Offer({outbox_ / "big.bin", outbox_ / "photos", outbox_ / "clip.png"});
  AcceptAtBob();
  ASSERT_TRUE(WaitUntil([&] { return ann_.recorder.Ended() && bob_.recorder.Ended(); }, 240s));
  // As these tests use the numbers, 1 is an offer, 2 a running transfer and 3 success; 4 marks the
  // side that ended it, 5 the other side, and 6 a failure.
  EXPECT_EQ(ann_.recorder.states(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(bob_.recorder.states(), (std::vector<int>{1, 2, 3}));

  EXPECT_EQ(ReadFile(inbox_ / "big.bin"), "already here");
  // Compared with == inside EXPECT_TRUE so that a mismatch does not print 50 MiB.
  EXPECT_TRUE(ReadFile(inbox_ / "big-1.bin") == big);
  EXPECT_TRUE(ReadFile(inbox_ / "clip.png") == picture);
  EXPECT_EQ(ReadFile(inbox_ / "photos" / "old.jpg"), "old");
  std::set<std::string> expected = {
      "big.bin",        "big-1.bin", "clip.png",         "photos",
      "photos/old.jpg", "photos-1",  "photos-1/子 目录", "photos-1/子 目录/deep two"};
  for (const auto& [path, bytes] : tree) {
    expected.insert("photos-1/" + path);
    EXPECT_EQ(ReadFile(inbox_ / "photos-1" / path), bytes) << path;
  }
  EXPECT_EQ(Inbox(), expected);  // and no temporary left

  const auto stored = bob_.recorder.final_manifest();
  ASSERT_EQ(stored.items.size(), 3u);
  EXPECT_EQ(stored.items[0].local_name, "big-1.bin");
  EXPECT_EQ(stored.items[1].local_name, "photos-1");
  EXPECT_EQ(stored.items[2].local_name, "clip.png");
  EXPECT_EQ(stored.items[1].size, [&] {
    uint64_t total = 0;
    for (const auto& entry : tree) {
      total += entry.second.size();
    }
    return total;
  }());

  // One next-file event per non-empty file, by its path inside the folder.
  const auto names = bob_.recorder.next_files();
  // 1 + 200 - 1 + 1 = 201 events. They carry the offered name, so the first is big.bin although it
  // was stored as big-1.bin.
  EXPECT_EQ(names.size(), 1 + tree.size() - 1 + 1);  // the one empty file has none
  EXPECT_EQ(names.front(), "big.bin");
  EXPECT_EQ(names.back(), "clip.png");
  EXPECT_NE(std::find(names.begin(), names.end(), "子 目录/deep two/文件 2.txt"), names.end());
  for (auto* side : {&ann_.recorder, &bob_.recorder}) {
    const auto progress = side->progress();
    ASSERT_FALSE(progress.empty());
    // The count runs over the whole offer, not per item: it never falls and ends at the sum of all
    // three sizes.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), big.size() + stored.items[1].size + picture.size());
  }
}

TEST_F(FileShareOverProsody, EitherSideEndsItAndNothingUnfinishedIsLeft) {
  // Sparse: large enough that a transfer is still running when it is ended.
  { std::ofstream(outbox_ / "huge.bin"); }
  fs::resize_file(outbox_ / "huge.bin", 256u << 20);
  struct Case {
    const char* what;
    bool at_offer;
    bool by_receiver;
    std::vector<int> ann;
    std::vector<int> bob;
  };
  // The side that acts ends in 4 and the other in 5; state 2 appears only where Bob had accepted.
  const Case kCases[] = {
      {"Bob declines the offer", true, true, {1, 5}, {1, 4}},
      {"Ann withdraws the offer", true, false, {1, 4}, {1, 5}},
      {"Bob cancels the transfer", false, true, {1, 2, 5}, {1, 2, 4}},
      {"Ann cancels the transfer", false, false, {1, 2, 4}, {1, 2, 5}},
  };
  int round = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // A fresh pair of connections each time, so each case starts from its own first state.
    const auto bob_resource = "phone-" + std::to_string(++round);
    // The fixture's ann_ and bob_ stay logged in meanwhile; the offer names this round's resource,
    // so it goes to this Bob.
    Peer ann;
    Peer bob;
    ASSERT_TRUE(ann.Login(server_->c2s_port(), "ann", "pc-" + std::to_string(round)));
    ASSERT_TRUE(bob.Login(server_->c2s_port(), "bob", bob_resource));
    net::FileShareManifest manifest;
    manifest.items = {{FileShareItem::kFile, "huge.bin", 256u << 20}};
    ann.talk->Run([&](net::XmppClient*) {
      ASSERT_NE(
          ann.client->CreateSession(net::Jid("bob@localhost/" + bob_resource), {"ann@localhost", 1},
                                    manifest, {(outbox_ / "huge.bin").string()}),
          nullptr);
    });
    ASSERT_TRUE(WaitUntil([&] { return bob.recorder.HasState(net::FS_OFFER); }, 20s));
    if (!c.at_offer) {
      bob.OnSession([&](FileShareSession* session) {
        session->set_local_folder(inbox_.string());
        session->Accept();
      });
      // A first byte count at Bob shows that the transfer is under way, so ending it now can leave
      // a partial file to clean up.
      ASSERT_TRUE(WaitUntil([&] { return !bob.recorder.progress().empty(); }, 60s));
    }
    auto& actor = c.by_receiver ? bob : ann;
    actor.OnSession([&](FileShareSession* session) {
      if (c.at_offer && c.by_receiver) {
        session->Decline();
      } else {
        session->Cancel();
      }
    });
    ASSERT_TRUE(WaitUntil([&] { return ann.recorder.Ended() && bob.recorder.Ended(); }, 30s));
    EXPECT_EQ(ann.recorder.states(), c.ann);
    EXPECT_EQ(bob.recorder.states(), c.bob);
    EXPECT_TRUE(Inbox().empty());
  }
}

TEST_F(FileShareOverProsody, APeerThatVanishesMidTransferFailsIt) {
  { std::ofstream(outbox_ / "huge.bin"); }
  fs::resize_file(outbox_ / "huge.bin", 256u << 20);
  struct Case {
    const char* what;
    bool goes_offline;  // else its process ends without a word
  };
  int round = 0;
  for (const auto& c : {Case{"Ann's process ends", false}, Case{"Ann goes offline", true}}) {
    SCOPED_TRACE(c.what);
    const auto round_text = std::to_string(++round);
    Peer ann;
    Peer bob;
    ASSERT_TRUE(ann.Login(server_->c2s_port(), "ann", "pc-" + round_text));
    ASSERT_TRUE(bob.Login(server_->c2s_port(), "bob", "phone-" + round_text));
    // A server passes contacts' presence only to a resource that has sent its own, so without this
    // Bob would not hear that Ann went offline.
    for (auto* peer : {&ann, &bob}) {
      peer->talk->Run([](net::XmppClient* xmpp) {
        net::XmlElement presence(net::kQnPresence);
        xmpp->SendStanza(&presence);
      });
    }
    net::FileShareManifest manifest;
    manifest.items = {{FileShareItem::kFile, "huge.bin", 256u << 20}};
    ann.talk->Run([&](net::XmppClient*) {
      ASSERT_NE(ann.client->CreateSession(net::Jid("bob@localhost/phone-" + round_text),
                                          {"ann@localhost", 1}, manifest,
                                          {(outbox_ / "huge.bin").string()}),
                nullptr);
    });
    ASSERT_TRUE(WaitUntil([&] { return bob.recorder.HasState(net::FS_OFFER); }, 20s));
    bob.OnSession([&](FileShareSession* session) {
      session->set_local_folder(inbox_.string());
      session->Accept();
    });
    ASSERT_TRUE(WaitUntil([&] { return !bob.recorder.progress().empty(); }, 60s));
    if (c.goes_offline) {
      // Its stream still runs: only the presence tells Bob that Ann has gone.
      ann.talk->Run([](net::XmppClient* xmpp) {
        net::XmlElement presence(net::kQnPresence);
        presence.SetAttr(net::kQnType, "unavailable");
        xmpp->SendStanza(&presence);
      });
    } else {
      // Ends Ann's talk thread and, with it, her client; ann.client must not be used from here on.
      // Her recorder and nice thread live to the end of the round.
      ann.talk.reset();
    }
    const auto gone = std::chrono::steady_clock::now();
    // The wait is longer than the 15 seconds allowed below, so a late failure is told apart from
    // one that never comes.
    ASSERT_TRUE(WaitUntil([&] { return bob.recorder.Ended(); }, 30s));
    EXPECT_LT(std::chrono::steady_clock::now() - gone, 15s);
    EXPECT_EQ(bob.recorder.states(), (std::vector<int>{1, 2, 6}));
    EXPECT_TRUE(Inbox().empty());
  }
}

// Dora runs in a process of her own and goes in the middle of a transfer: killed, or stalled
// with her connection and stream still up. Either way the session here fails within a bound
// and leaves nothing unfinished here; a stalled Dora is told.
TEST_F(FileShareOverProsody, APeerProcessKilledOrStalledMidTransferFailsItHere) {
  WriteFile(outbox_ / "big.bin", RandomBytes(32 << 20, 5));
  struct Case {
    const char* what;
    bool dora_sends;  // else Ann sends to her
    bool stalls;      // else her process is killed
  };
  int round = 0;
  for (const Case& c :
       {Case{"she sends and is killed", true, false}, Case{"she sends and stalls", true, true},
        Case{"she receives and is killed", false, false},
        Case{"she receives and stalls", false, true}}) {
    SCOPED_TRACE(c.what);
    // ann_ and bob_ serve all four rounds. Without this, states from the round before would
    // satisfy the waits at once.
    ann_.recorder.Clear();
    bob_.recorder.Clear();
    const std::string dora_jid = "dora@localhost/peer-" + std::to_string(++round);
    testing_support::FileSharePeer::Plan plan;
    plan.port = server_->c2s_port();
    plan.ca = ca_.ca_cert();
    plan.jid = dora_jid;
    plan.password = "dora-secret";
    if (c.dora_sends) {
      plan.offer = outbox_ / "big.bin";
      plan.offer_to = "bob@localhost/phone";
    }
    // Stalled rounds stop after 4 of the 32 MiB; 0 is passed in the rounds that end with Kill().
    plan.stall_after = c.stalls ? 4u << 20 : 0;
    testing_support::FileSharePeer dora(dir_ / ("dora-" + std::to_string(round)), plan);
    ASSERT_TRUE(dora.WaitForLine("online", 30s)) << dora.Output();
    Peer& here = c.dora_sends ? bob_ : ann_;
    if (c.dora_sends) {
      AcceptAtBob();
    } else {
      net::FileShareManifest manifest;
      manifest.items = {{FileShareItem::kFile, "big.bin", 32u << 20}};
      ann_.talk->Run([&](net::XmppClient*) {
        ASSERT_NE(ann_.client->CreateSession(net::Jid(dora_jid), {"ann@localhost", 1}, manifest,
                                             {(outbox_ / "big.bin").string()}),
                  nullptr);
      });
    }
    // A stall is announced by Dora's own output; a kill is timed from here, once bytes are seen to
    // move.
    if (c.stalls) {
      ASSERT_TRUE(dora.WaitForLine("stalled", 60s)) << dora.Output();
    } else {
      ASSERT_TRUE(WaitUntil([&] { return !here.recorder.progress().empty(); }, 60s))
          << dora.Output();
      dora.Kill();
    }
    const auto gone = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitUntil([&] { return here.recorder.Ended(); }, 60s)) << dora.Output();
    EXPECT_LT(std::chrono::steady_clock::now() - gone, 15s);
    EXPECT_EQ(here.recorder.states(), (std::vector<int>{1, 2, 6}));
    EXPECT_TRUE(Inbox().empty());
    EXPECT_EQ(Entries(outbox_), (std::set<std::string>{"big.bin"}));
    // Only a stalled Dora still runs and can print that her session ended; a killed one cannot.
    if (c.stalls) {
      EXPECT_TRUE(WaitUntil([&] { return dora.FindLine("ended").has_value(); }, 20s))
          << dora.Output();
    }
  }
}

TEST_F(FileShareOverProsody, AnswersThatBreakTheOfferFailItAndStoreNothing) {
  // The hooks run around Offer(): before_offer prepares files, edit changes the manifest, and
  // before_accept changes the disk once Bob has the offer but has not accepted it.
  struct Case {
    const char* what;
    std::function<void()> before_offer;
    std::function<void(net::FileShareManifest&)> edit;
    std::function<void()> before_accept;
  };
  // a.txt holds "hello", 5 bytes, so the first two rows offer 4 and 6.
  const Case kCases[] = {
      {"a file longer than offered", [] {},
       [](net::FileShareManifest& manifest) { manifest.items[0].size -= 1; }, [] {}},
      {"a file shorter than offered", [] {},
       [](net::FileShareManifest& manifest) { manifest.items[0].size += 1; }, [] {}},
      {"a folder that grew after the offer",
       [&] { WriteFile(outbox_ / "grows" / "a.txt", "a"); },
       {},
       [&] { WriteFile(outbox_ / "grows" / "b.txt", "b"); }},
      {"a file gone before it was asked for", [] {}, {}, [&] { fs::remove(outbox_ / "a.txt"); }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ann_.recorder.Clear();
    bob_.recorder.Clear();
    WriteFile(outbox_ / "a.txt", "hello");
    c.before_offer();
    // The folder is offered only in the row that made it, which is why it is removed at the end of
    // each round.
    Offer({fs::exists(outbox_ / "grows") ? outbox_ / "grows" : outbox_ / "a.txt"}, c.edit);
    // This wait comes ahead of before_accept(), so the files change after the offer was made; the
    // one in AcceptAtBob() would be too late for that.
    ASSERT_TRUE(WaitUntil([&] { return bob_.recorder.HasState(net::FS_OFFER); }, 20s));
    c.before_accept();
    AcceptAtBob();
    ASSERT_TRUE(WaitUntil([&] { return ann_.recorder.Ended() && bob_.recorder.Ended(); }, 30s));
    EXPECT_EQ(bob_.recorder.states(), (std::vector<int>{1, 2, 6}));
    EXPECT_EQ(ann_.recorder.states(), (std::vector<int>{1, 2, 6}));
    EXPECT_TRUE(Inbox().empty());
    fs::remove_all(outbox_ / "grows");
  }
}

TEST_F(FileShareOverProsody, ADiskThatFailsTheReceiverFailsItAndLeavesNothing) {
  WriteFile(outbox_ / "big.bin", RandomBytes(6 << 20, 4));
  // Set after the 6 MiB source is written, which would itself exceed the 2 MiB limit. Bob's copy
  // fails partway.
  net_testing::ScopedFileSizeLimit full(2 << 20);  // the sender reads; only Bob writes
  Offer({outbox_ / "big.bin"});
  AcceptAtBob();
  ASSERT_TRUE(WaitUntil([&] { return ann_.recorder.Ended() && bob_.recorder.Ended(); }, 60s));
  EXPECT_EQ(bob_.recorder.states(), (std::vector<int>{1, 2, 6}));
  EXPECT_EQ(ann_.recorder.states(), (std::vector<int>{1, 2, 6}));
  EXPECT_TRUE(Inbox().empty());
}

TEST_F(FileShareOverProsody, OffersAndActionsFromTheWrongPeerAreRefusedAndChangeNothing) {
  Peer carl;
  ASSERT_TRUE(carl.Login(server_->c2s_port(), "carl", "desk"));
  bob_.talk->Run([&](net::XmppClient*) {
    // Set on the talk thread, where the client runs. The bare address is compared, so any resource
    // of Ann's passes.
    bob_.client->offer_filter = [](const net::Jid& from, const net::FileKey&,
                                   const net::FileShareManifest&) {
      return from.BareJid().Str() == "ann@localhost";
    };
  });
  WriteFile(outbox_ / "a.txt", "hello");

  // Carl is filtered out: refused before Bob makes anything, and Carl's offer fails.
  carl.talk->Run([&](net::XmppClient*) {
    net::FileShareManifest manifest;
    manifest.items = {{FileShareItem::kFile, "a.txt", 5}};
    ASSERT_NE(carl.client->CreateSession(net::Jid("bob@localhost/phone"), {"carl@localhost", 1},
                                         manifest, {(outbox_ / "a.txt").string()}),
              nullptr);
  });
  ASSERT_TRUE(WaitUntil([&] { return carl.recorder.Ended(); }, 20s));
  EXPECT_EQ(carl.recorder.states(), (std::vector<int>{1, 6}));
  EXPECT_NE(carl.talk->received().find("service-unavailable"), std::string::npos);

  // A live offer from Ann, then Carl meddles with it and forges one in Ann's name.
  Offer({outbox_ / "a.txt"});
  ASSERT_TRUE(WaitUntil([&] { return bob_.recorder.HasState(net::FS_OFFER); }, 20s));
  std::string sid;
  // The real id of the live session: the forged actions fail because of who sends them, not
  // because the id is wrong.
  bob_.OnSession([&](FileShareSession* session) { sid = session->sid(); });
  struct Forgery {
    const char* what;
    std::string action;
    std::string initiator;
    const char* answer;
  };
  // The last row comes from Carl but names Ann as initiator; bad-request, not the filter's
  // service-unavailable, shows that the mismatch is what refuses it.
  const Forgery kForgeries[] = {
      {"a terminate for Ann's session", "session-terminate", "", "unknown-session"},
      {"candidates for Ann's session", "transport-info", "", "unknown-session"},
      {"an offer claiming to be Ann's", "session-initiate", "ann@localhost/pc", "bad-request"},
  };
  for (const auto& f : kForgeries) {
    SCOPED_TRACE(f.what);
    net::JingleAction action;
    action.action = f.action;
    action.sid = f.action == "session-initiate" ? "forged" : sid;
    action.initiator = f.initiator;
    action.reason = "success";
    action.key = "k";
    action.manifest.items = {{FileShareItem::kFile, "../../evil", 4}};
    action.transport = net::IceTransport{"ufrag", "passwordpasswordpassword", {}};
    // Two rows expect the same answer, so the search starts after what had been received before
    // this stanza was sent.
    const auto before = carl.talk->received().size();
    carl.talk->Run([&](net::XmppClient* xmpp) {
      auto iq = std::make_unique<net::XmlElement>(net::kQnIq);
      iq->SetAttr(net::kQnType, "set");
      iq->SetAttr(net::kQnTo, "bob@localhost/phone");
      iq->SetAttr(net::kQnId, std::string("forged-") + f.action);
      iq->AddElement(action.ToXml());
      xmpp->SendStanza(iq.get());
    });
    ASSERT_TRUE(WaitUntil(
        [&] { return carl.talk->received().find(f.answer, before) != std::string::npos; }, 10s));
  }
  // Counted since Bob logged in: neither Carl's filtered offer nor the forged one made a session.
  EXPECT_EQ(bob_.recorder.created(), 1);
  EXPECT_EQ(bob_.recorder.states(), (std::vector<int>{1}));  // Ann's offer stands

  // The offer Carl meddled with must still run to success.
  AcceptAtBob();
  ASSERT_TRUE(WaitUntil([&] { return bob_.recorder.Ended(); }, 60s));
  EXPECT_EQ(bob_.recorder.states(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Inbox(), (std::set<std::string>{"a.txt"}));
  EXPECT_EQ(bob_.recorder.final_manifest().items[0].local_name, "a.txt");
}

}  // namespace
