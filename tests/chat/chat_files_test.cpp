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

FileShareManifest Manifest(const std::vector<std::pair<std::string, uint64_t>>& items) {
  FileShareManifest manifest;
  for (const auto& [name, size] : items) {
    FileShareItem item;
    item.name = name;
    item.size = size;
    manifest.items.push_back(item);
  }
  return manifest;
}

// An offer as the talk thread reports it, under a handle of its own.
FileShareOffer Offer(const std::string& peer, bool sending, FileShareManifest manifest,
                     uint32_t number = 1) {
  static uint64_t last = 0;
  return FileShareOffer{
      {"k", number}, FileShareHandle{++last}, std::move(manifest), net::Jid(peer), sending};
}

class ChatFilesTest : public ::testing::Test {
 protected:
  ChatFilesTest() {
    ann_ = client_.AddFriend(kAnn, "Ann");
    client_.SetOnline(ann_, "TalkProxy_1");
  }
  chat_test::FakeWindow* Window(const std::string& jid) { return views_.Window(session_, jid); }
  // Shows a message from Ann naming a clip picture this side lacks, which asks her for it.
  std::string AskAnnForAClip() {
    const std::string name(40, 'e');
    Message m = chat_test::Incoming(std::string(kAnn) + "/TalkProxy_1", "/clip-image");
    m.param = "/clip-image:pos=0,len=11,sha1=" + name + ",x=3,y=3";
    session_.GetChatData().FromMessage(m.from.Str(), m, nullptr, session_.FindConversation(m.from));
    return name;
  }

  chat_test::FakeClient client_;
  chat_test::FakeViews views_;
  ChatSession session_{client_, views_};
  Buddy* ann_ = nullptr;
};

TEST_F(ChatFilesTest, DisabledFileShareDeclinesEveryOffer) {
  jwbase::AppConfig().SetValue("main.disable-file-share", true);
  const FileShareManifest manifest = Manifest({{"a.txt", 10}});
  const FileShareOffer offer = Offer(std::string(kAnn) + "/TalkProxy_1", false, manifest, 1);
  session_.OnFileShareOffer(offer);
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
  const std::vector<Row> rows = {
      {"the answer", from_ann, Manifest({{name + ".png", 1000}}), true},
      {"another resource", std::string(kAnn) + "/other", Manifest({{name + ".png", 1000}}), false},
      {"another name", from_ann, Manifest({{name + ".png.desktop", 1000}}), false},
      {"a further item", from_ann, Manifest({{name + ".png", 1}, {"run.sh", 1}}), false},
      {"too large", from_ann, Manifest({{name + ".png", (64ull << 20) + 1}}), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    client_.accepts.clear();
    const FileShareOffer offer = Offer(row.peer, false, row.manifest);
    session_.OnFileShareOffer(offer);
    EXPECT_TRUE(session_.IsTracked(offer.session));
    if (row.clip) {
      ASSERT_EQ(client_.accepts.size(), 1u);
      EXPECT_TRUE(client_.accepts[0].accept);
      EXPECT_EQ(client_.accepts[0].folder, ClipImageFolder());
      EXPECT_EQ(session_.FindTransferWindow(offer.session), nullptr);
    } else {
      EXPECT_TRUE(client_.accepts.empty());  // shown to the user, who decides
      ASSERT_NE(Window(kAnn), nullptr);
      EXPECT_FALSE(Window(kAnn)->Calls("offer").empty());
    }
    session_.OnFileShareState(offer.session, FS_LOCAL_CANCEL);
  }
}

TEST_F(ChatFilesTest, StrangersOffersFollowTheSetting) {
  const FileShareManifest manifest = Manifest({{"a.txt", 10}});
  const FileShareOffer stranger = Offer("2999@chat.zarn.im/x", false, manifest, 1);
  session_.OnFileShareOffer(stranger);
  ASSERT_EQ(client_.accepts.size(), 1u);
  EXPECT_FALSE(client_.accepts[0].accept);
  EXPECT_FALSE(session_.IsTracked(stranger.session));

  jwbase::AppConfig().SetValue("main.enable-stranger-file-share", true);
  client_.config.SetUserValue("sound.enable", true);
  session_.OnFileShareOffer(stranger);
  EXPECT_EQ(client_.accepts.size(), 1u);
  ASSERT_NE(Window("2999@chat.zarn.im"), nullptr);
  EXPECT_EQ(Window("2999@chat.zarn.im")->calls, (Lines{"offer a.txt", "attention"}));
  EXPECT_EQ(client_.sounds.size(), 1u);
  EXPECT_TRUE(session_.IsTracked(stranger.session));
}

TEST_F(ChatFilesTest, TransferSignalsReachTheWindowUntilAnEndState) {
  for (const FileShareState end : {FS_COMPLETE, FS_LOCAL_CANCEL, FS_REMOTE_CANCEL, FS_FAILURE}) {
    const FileShareOffer offer =
        Offer(std::string(kAnn) + "/TalkProxy_1", false, Manifest({{"a.txt", 10}, {"b.txt", 20}}));
    session_.OnFileShareOffer(offer);
    chat_test::FakeWindow* window = Window(kAnn);
    ASSERT_NE(window, nullptr);
    window->calls.clear();
    session_.OnFileShareNextFile(offer.session, "a.txt", 10);
    session_.OnFileShareProgress(offer.session, 5);
    session_.OnFileShareState(offer.session, FS_TRANSFER);
    EXPECT_TRUE(session_.IsTracked(offer.session));
    session_.OnFileShareState(offer.session, end);
    EXPECT_FALSE(session_.IsTracked(offer.session));
    session_.OnFileShareNextFile(offer.session, "b.txt", 20);
    EXPECT_EQ(window->calls,
              (Lines{"next a.txt 10", "progress 5", "state " + std::to_string(FS_TRANSFER),
                     "state " + std::to_string(end)}));
  }
}

TEST_F(ChatFilesTest, ReceivedClipsReachTheWindowAsEachFileCompletes) {
  session_.OpenChatWith(*ann_);
  const std::string name = AskAnnForAClip();
  const FileShareManifest manifest = Manifest({{name + ".png", 10}});
  const FileShareOffer offer = Offer(std::string(kAnn) + "/TalkProxy_1", false, manifest);
  session_.OnFileShareOffer(offer);
  Window(kAnn)->calls.clear();
  session_.OnFileShareNextFile(offer.session, name + ".png", 10);
  session_.OnFileShareState(offer.session, FS_COMPLETE);
  EXPECT_EQ(Window(kAnn)->calls, (Lines{"clip " + name + ".png"}));

  // A clip transfer this side sends is tracked but never shown.
  const FileShareOffer sending = Offer(std::string(kAnn) + "/TalkProxy_1", true, manifest, 0);
  session_.OnFileShareOffer(sending);
  session_.OnFileShareNextFile(sending.session, "x.png", 1);
  EXPECT_TRUE(session_.IsTracked(sending.session));
  EXPECT_EQ(Window(kAnn)->calls.size(), 1u);
}

TEST_F(ChatFilesTest, AConnectionDropCancelsEveryTransfer) {
  const FileShareManifest manifest = Manifest({{"a.txt", 10}});
  const FileShareOffer one = Offer(std::string(kAnn) + "/TalkProxy_1", false, manifest, 1);
  session_.OnFileShareOffer(one);
  const FileShareOffer two = Offer(std::string(kAnn) + "/TalkProxy_1", true, manifest, 0);
  session_.OnFileShareOffer(two);
  session_.SetConnected(false);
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
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].accepted, row.accepted);
    EXPECT_EQ(answers[0].id, "iq7");
    EXPECT_EQ(client_.shares.size(), row.accepted ? 1u : 0u);
  }
  ASSERT_EQ(client_.shares.size(), 0u);
  session_.OnClipImageRequest({net::Jid(std::string(kAnn) + "/TalkProxy_1"), "iq8", {present}});
  ASSERT_EQ(client_.shares.size(), 1u);
  EXPECT_EQ(client_.shares[0].key, "iq8");
  EXPECT_EQ(client_.shares[0].folder, ClipImageFolder());
  EXPECT_EQ(client_.shares[0].manifest.items.at(0).name, present + ".png");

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
  fs::create_directory_symlink(client_.home.path(), folder / "loop");
  std::ofstream(client_.home / "send" / "c.txt") << "xyz";
  session_.SendFiles(net::Jid(std::string(kAnn) + "/TalkProxy_1"), nullptr,
                     {folder.string(), (client_.home / "send" / "c.txt").string()}, "");
  ASSERT_EQ(client_.shares.size(), 1u);
  const auto& share = client_.shares[0];
  EXPECT_EQ(share.key, std::string(kAnn) + "/TalkProxy_1");
  EXPECT_EQ(share.folder, (client_.home / "send").string());
  ASSERT_EQ(share.manifest.items.size(), 2u);
  EXPECT_EQ(share.manifest.items[0].type, FileShareItem::kFolder);
  EXPECT_EQ(share.manifest.items[0].size, 123u);
  EXPECT_EQ(share.manifest.items[1].size, 3u);
}

}  // namespace
}  // namespace jwtalk
