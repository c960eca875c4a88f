/*
 * Drives a ChatSession directly with offers, transfer signals and clip picture requests, and reads
 * the outcome from a fake client and fake windows that record each call. An incoming offer is
 * declined, taken unasked as a clip picture, or shown in a window for the user to decide; the
 * session tracks the last two until an end state arrives. Clip pictures need an order of calls: a
 * message must first ask for the picture, then the offer may come, and the file must be on disk
 * before the completion is reported. The recorded lists grow across calls, so tests clear them
 * before the step they judge.
 */
#include "chat/chat_session.h"
#include "chat/clip_image.h"
#include "chat_test_env.h"
#include "config/config_impl.h"
#include "storage/buddy.h"
#include "storage/data_manager.h"
#include "talk/talk_message_id.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace jwtalk {
namespace {

using Lines = std::vector<std::string>;

constexpr char kAnn[] = "2001@chat.zarn.im";

// An offer as the talk thread reports it, under a handle of its own.
FileShareOffer Offer(const std::string& peer, bool sending, FileShareManifest manifest,
                     uint32_t number = 1) {
  // Static, so each offer made in this process has a new handle and a transfer of one row is not
  // taken for that of another.
  static uint64_t last = 0;
  return FileShareOffer{
      {"k", number}, FileShareHandle{++last}, std::move(manifest), net::Jid(peer), sending};
}

class ChatFilesTest : public ::testing::Test {
 protected:
  ChatFilesTest() {
    ann_ = client_.AddFriend(kAnn, "Ann");
    // Ann is online at this one resource. Tests that send from another resource rely on the
    // difference.
    client_.SetOnline(ann_, "TalkProxy_1");
  }
  chat_test::FakeWindow* Window(const std::string& jid) { return views_.Window(session_, jid); }
  // Shows a message from Ann naming a clip picture this side lacks, which asks her for it.
  std::string AskAnnForAClip(const std::string& name = std::string(40, 'e')) {
    // The full address with its resource matters: the request goes to the sender, and an offer
    // answers it only if it comes from there.
    Message m = chat_test::Incoming(std::string(kAnn) + "/TalkProxy_1", "/clip-image");
    // The range says which part of the body the picture stands for: 11 is the length of
    // "/clip-image", so it covers all of it. The default name, forty times e, has the form of a
    // digest but no file behind it.
    m.param = "/clip-image:pos=0,len=11,sha1=" + name + ",x=3,y=3";
    session_.GetChatData().FromMessage(m.from.Str(), m, nullptr, session_.FindConversation(m.from));
    return name;
  }

  // The session is constructed from the client and the views, so these two have to come first.
  chat_test::FakeClient client_;
  chat_test::FakeViews views_;
  ChatSession session_{client_, views_};
  Buddy* ann_ = nullptr;
};

TEST_F(ChatFilesTest, DisabledFileShareDeclinesEveryOffer) {
  jwbase::AppConfig().SetValue("main.disable-file-share", true);
  const FileShareManifest manifest = chat_test::MakeManifest({{"a.txt", 10}});
  const FileShareOffer offer = Offer(std::string(kAnn) + "/TalkProxy_1", false, manifest, 1);
  session_.OnFileShareOffer(offer);
  // Declining is an answer of its own to the client, not silence, so that the sender's side can
  // end too. No window may be created for it.
  ASSERT_EQ(client_.accepts.size(), 1u);
  EXPECT_FALSE(client_.accepts[0].accept);
  EXPECT_FALSE(session_.IsTracked(offer.session));
  EXPECT_TRUE(views_.created.empty());
}

TEST_F(ChatFilesTest, ClipTransfersAreTakenUnaskedOnlyWhenTheyAnswerARequest) {
  const std::string name = AskAnnForAClip();
  const std::string from_ann = std::string(kAnn) + "/TalkProxy_1";
  struct Row {
    const char* what;
    std::string peer;
    FileShareManifest manifest;
    bool clip;
  };
  // The first row is the valid answer, and each later row changes one thing about it: the sender's
  // resource, the file name, the number of items or the size. The limit is 64 MiB, or 67108864
  // bytes, and the last row is one byte above it.
  const std::vector<Row> rows = {
      {"the answer", from_ann, chat_test::MakeManifest({{name + ".png", 1000}}), true},
      {"another resource", std::string(kAnn) + "/other",
       chat_test::MakeManifest({{name + ".png", 1000}}), false},
      {"another name", from_ann, chat_test::MakeManifest({{name + ".png.desktop", 1000}}), false},
      {"a further item", from_ann, chat_test::MakeManifest({{name + ".png", 1}, {"run.sh", 1}}),
       false},
      {"too large", from_ann, chat_test::MakeManifest({{name + ".png", (64ull << 20) + 1}}), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    client_.accepts.clear();
    const FileShareOffer offer = Offer(row.peer, false, row.manifest);
    session_.OnFileShareOffer(offer);
    // Holds for all rows: an offer that is not taken as a clip is still a normal offer from a
    // friend and waits for the user.
    EXPECT_TRUE(session_.IsTracked(offer.session));
    if (row.clip) {
      ASSERT_EQ(client_.accepts.size(), 1u);
      EXPECT_TRUE(client_.accepts[0].accept);
      // A clip goes straight to the picture folder, where the placeholders look for it, and has no
      // window of its own.
      EXPECT_EQ(client_.accepts[0].folder, ClipImageFolder());
      EXPECT_EQ(session_.FindTransferWindow(offer.session), nullptr);
    } else {
      EXPECT_TRUE(client_.accepts.empty());  // shown to the user, who decides
      ASSERT_NE(Window(kAnn), nullptr);
      EXPECT_FALSE(Window(kAnn)->Calls("offer").empty());
    }
    // Ends the transfer so that nothing of it is left when the next row begins.
    session_.OnFileShareState(offer.session, FS_LOCAL_CANCEL);
  }
}

TEST_F(ChatFilesTest, StrangersOffersFollowTheSetting) {
  const FileShareManifest manifest = chat_test::MakeManifest({{"a.txt", 10}});
  const FileShareOffer stranger = Offer("2999@chat.zarn.im/x", false, manifest, 1);
  // Without the setting a stranger's offer is declined and forgotten, which is why the same offer
  // can be used again below.
  session_.OnFileShareOffer(stranger);
  ASSERT_EQ(client_.accepts.size(), 1u);
  EXPECT_FALSE(client_.accepts[0].accept);
  EXPECT_FALSE(session_.IsTracked(stranger.session));

  jwbase::AppConfig().SetValue("main.enable-stranger-file-share", true);
  client_.config.SetUserValue("sound.enable", true);
  session_.OnFileShareOffer(stranger);
  // Still the one entry from the first call: the setting lets the offer be shown, it does not
  // accept it.
  EXPECT_EQ(client_.accepts.size(), 1u);
  ASSERT_NE(Window("2999@chat.zarn.im"), nullptr);
  EXPECT_EQ(Window("2999@chat.zarn.im")->calls, (Lines{"offer a.txt", "attention"}));
  EXPECT_EQ(client_.sounds.size(), 1u);
  EXPECT_TRUE(session_.IsTracked(stranger.session));
}

TEST_F(ChatFilesTest, TransferSignalsReachTheWindowUntilAnEndState) {
  // Each of the four end states gets an offer of its own, as a handle is dropped once it has
  // ended.
  for (const FileShareState end : {FS_COMPLETE, FS_LOCAL_CANCEL, FS_REMOTE_CANCEL, FS_FAILURE}) {
    const FileShareOffer offer = Offer(std::string(kAnn) + "/TalkProxy_1", false,
                                       chat_test::MakeManifest({{"a.txt", 10}, {"b.txt", 20}}));
    session_.OnFileShareOffer(offer);
    chat_test::FakeWindow* window = Window(kAnn);
    ASSERT_NE(window, nullptr);
    // Removes the entry of the offer itself, so that the list below starts with the first transfer
    // signal.
    window->calls.clear();
    session_.OnFileShareNextFile(offer.session, "a.txt", 10);
    session_.OnFileShareProgress(offer.session, 5);
    // A running state is passed on but keeps the transfer tracked, unlike the end state that
    // follows.
    session_.OnFileShareState(offer.session, FS_TRANSFER);
    EXPECT_TRUE(session_.IsTracked(offer.session));
    session_.OnFileShareState(offer.session, end);
    EXPECT_FALSE(session_.IsTracked(offer.session));
    // Arrives after the end and must go nowhere; the expected calls hold no entry for b.txt.
    session_.OnFileShareNextFile(offer.session, "b.txt", 20);
    EXPECT_EQ(window->calls,
              (Lines{"next a.txt 10", "progress 5", "state " + std::to_string(FS_TRANSFER),
                     "state " + std::to_string(end)}));
  }
}

// A clip picture arrives unasked-for but for a request: only a file that holds the picture its
// name is the digest of is kept and fills the placeholders; one already here is not fetched
// again (a second copy would take a numbered name no placeholder looks for).
TEST_F(ChatFilesTest, OnlyAClipTrueToItsNameIsKeptAndFillsThePlaceholders) {
  namespace fs = std::filesystem;
  // A window has to be open before the message is shown, since the rows read its recorded calls.
  session_.OpenChatWith(*ann_);
  fs::create_directories(ClipImageFolder());
  QImage picture(3, 3, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::blue);
  QImage other(3, 3, QImage::Format_ARGB32);
  other.fill(Qt::red);
  // The name is derived from the blue picture, so the red one stored under it is a file that does
  // not match its name.
  const std::string name = ClipImageName(picture);
  const std::string path = ClipImagePath(name);
  // An ASSERT inside a lambda leaves just the lambda, and this one has to return void for it. A
  // failed save is still reported as a failure of the test.
  const auto store = [&](const QImage& image) {
    ASSERT_TRUE(image.convertToFormat(QImage::Format_ARGB32).save(QString::fromStdString(path)));
  };
  struct Row {
    const char* what;
    const QImage* here_before;  // the file under the name when the offer comes
    const QImage* arrives;      // what the transfer stores; null: declined, nothing comes
    Lines calls;
    bool kept;
  };
  // A wrong picture is removed without a word to the window. One that is already here leads to a
  // declined offer, yet the window is told, so the placeholder is filled from the file on disk.
  const std::vector<Row> rows = {
      {"the picture arrives", nullptr, &picture, {"clip " + name + ".png"}, true},
      {"another picture under its name", nullptr, &other, {}, false},
      {"already here", &picture, nullptr, {"clip " + name + ".png"}, true},
      {"a false file here is replaced", &other, &picture, {"clip " + name + ".png"}, true},
  };
  const FileShareManifest manifest = chat_test::MakeManifest({{name + ".png", 10}});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Starts each row without the file the row before may have left; removing a missing file is no
    // error.
    fs::remove(path);
    if (row.here_before != nullptr) {
      store(*row.here_before);
    }
    // Asked anew for each row, because an offer is taken as a clip only in answer to a request.
    // The recorded calls are cleared afterwards, so the request leaves no trace in them.
    AskAnnForAClip(name);
    const FileShareOffer offer = Offer(std::string(kAnn) + "/TalkProxy_1", false, manifest);
    client_.accepts.clear();
    Window(kAnn)->calls.clear();
    session_.OnFileShareOffer(offer);
    ASSERT_EQ(client_.accepts.size(), 1u);
    EXPECT_EQ(client_.accepts[0].accept, row.arrives != nullptr);
    EXPECT_EQ(session_.IsTracked(offer.session), row.arrives != nullptr);
    if (row.arrives != nullptr) {
      EXPECT_FALSE(fs::exists(path)) << "a false file goes before the true one comes";
      // Plays the part of the transfer: the file is written first and then the completion
      // reported, which is when the session compares the picture with its name.
      store(*row.arrives);
      session_.OnFileShareNextFile(offer.session, name + ".png", 10);
      session_.OnFileShareState(offer.session, FS_COMPLETE);
    }
    EXPECT_EQ(Window(kAnn)->calls, row.calls);
    EXPECT_EQ(fs::exists(path), row.kept);
    for (const auto& entry : fs::directory_iterator(ClipImageFolder())) {
      // A digest is made of hexadecimal digits, so a dash in a file name here gives away a
      // numbered copy.
      EXPECT_EQ(entry.path().filename().string().find('-'), std::string::npos)
          << "no numbered copy: " << entry.path();
    }
  }

  // A clip transfer this side sends is tracked but never shown.
  const FileShareOffer sending = Offer(std::string(kAnn) + "/TalkProxy_1", true, manifest, 0);
  Window(kAnn)->calls.clear();
  session_.OnFileShareOffer(sending);
  // Even the progress of a clip being sent stays out of the window; the user did not start it and
  // has nothing to decide.
  session_.OnFileShareNextFile(sending.session, "x.png", 1);
  EXPECT_TRUE(session_.IsTracked(sending.session));
  EXPECT_TRUE(Window(kAnn)->calls.empty());
}

TEST_F(ChatFilesTest, AConnectionDropCancelsEveryTransfer) {
  const FileShareManifest manifest = chat_test::MakeManifest({{"a.txt", 10}});
  const FileShareOffer one = Offer(std::string(kAnn) + "/TalkProxy_1", false, manifest, 1);
  session_.OnFileShareOffer(one);
  const FileShareOffer two = Offer(std::string(kAnn) + "/TalkProxy_1", true, manifest, 0);
  session_.OnFileShareOffer(two);
  session_.SetConnected(false);
  // One received and one sent transfer, so the drop has to reach both directions.
  EXPECT_EQ(client_.cancels.size(), 2u);
  EXPECT_TRUE(session_.IsTracked(one.session));  // until the end state comes
}

TEST_F(ChatFilesTest, ClipRequestsAreAnsweredForPresentFilesOnly) {
  QImage picture(2, 2, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::green);
  ASSERT_TRUE(SaveClipImageFile(picture));
  const std::string present = ClipImageName(picture);
  struct Row {
    const char* what;
    std::string peer;
    std::vector<std::string> files;
    bool accepted;
  };
  // All files asked for must be present: one missing name refuses the whole request. A name must
  // be a digest in lower case, which keeps a path such as "../" out of the folder lookup, and an
  // empty list is refused as well.
  const std::vector<Row> rows = {
      {"present", std::string(kAnn) + "/TalkProxy_1", {present}, true},
      {"missing", std::string(kAnn) + "/TalkProxy_1", {present, std::string(40, '0')}, false},
      {"not a name", std::string(kAnn) + "/TalkProxy_1", {"../" + present}, false},
      {"upper case", std::string(kAnn) + "/TalkProxy_1", {std::string(40, 'A')}, false},
      {"nothing asked", std::string(kAnn) + "/TalkProxy_1", {}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    client_.posts.clear();
    client_.shares.clear();
    session_.OnClipImageRequest({net::Jid(row.peer), "iq7", row.files});
    const auto answers = client_.Posted<RequestResult>(MSG_FILE_SHARE_REQUEST);
    // Refused or not, each request gets exactly one answer with its own id, so the asking side can
    // match it; a share is started only along with a yes.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].accepted, row.accepted);
    EXPECT_EQ(answers[0].id, "iq7");
    EXPECT_EQ(client_.shares.size(), row.accepted ? 1u : 0u);
  }
  ASSERT_EQ(client_.shares.size(), 0u);
  // Repeats the accepted case to look at the share itself. Its key is the id of the request, and
  // the item carries the .png ending that the request leaves out.
  session_.OnClipImageRequest({net::Jid(std::string(kAnn) + "/TalkProxy_1"), "iq8", {present}});
  ASSERT_EQ(client_.shares.size(), 1u);
  EXPECT_EQ(client_.shares[0].key, "iq8");
  EXPECT_EQ(client_.shares[0].folder, ClipImageFolder());
  EXPECT_EQ(client_.shares[0].manifest.items.at(0).name, present + ".png");

  // The same request for the same file is refused once Ann is on the blacklist, so the presence of
  // the file is not enough.
  client_.data->MoveToBlacklist(ann_);
  client_.posts.clear();
  session_.OnClipImageRequest({net::Jid(std::string(kAnn) + "/TalkProxy_1"), "iq9", {present}});
  EXPECT_FALSE(client_.Posted<RequestResult>(MSG_FILE_SHARE_REQUEST).at(0).accepted);
}

TEST_F(ChatFilesTest, FolderSizesFollowNoLink) {
  namespace fs = std::filesystem;
  const fs::path folder = client_.home / "send" / "folder";
  fs::create_directories(folder / "inner");
  std::ofstream(folder / "a.bin") << std::string(100, 'a');
  std::ofstream(folder / "inner" / "b.bin") << std::string(23, 'b');
  std::ofstream(client_.home / "big.bin") << std::string(5000, 'c');
  fs::create_symlink(client_.home / "big.bin", folder / "link.bin");
  // Points back to a folder that contains this one. A walk that followed it would go round in
  // circles or count the big file.
  fs::create_directory_symlink(client_.home.path(), folder / "loop");
  std::ofstream(client_.home / "send" / "c.txt") << "xyz";
  session_.SendFiles(net::Jid(std::string(kAnn) + "/TalkProxy_1"), nullptr,
                     {folder.string(), (client_.home / "send" / "c.txt").string()}, "");
  ASSERT_EQ(client_.shares.size(), 1u);
  const auto& share = client_.shares[0];
  // For files the user sends, the key is the friend's full address, where a clip answer uses the
  // request's id.
  EXPECT_EQ(share.key, std::string(kAnn) + "/TalkProxy_1");
  // Both paths lie in "send", so that is the shared folder and the items are named relative to it.
  EXPECT_EQ(share.folder, (client_.home / "send").string());
  ASSERT_EQ(share.manifest.items.size(), 2u);
  EXPECT_EQ(share.manifest.items[0].type, FileShareItem::kFolder);
  // 100 bytes of a.bin and 23 of inner/b.bin. The 5000 bytes behind link.bin would show at once if
  // links were followed.
  EXPECT_EQ(share.manifest.items[0].size, 123u);
  EXPECT_EQ(share.manifest.items[1].size, 3u);
}

}  // namespace
}  // namespace jwtalk
