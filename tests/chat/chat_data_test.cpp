/*
 * Tests both directions of ChatData: editor content becoming a message's body and param, and a
 * received message becoming paragraphs of text, objects and links. For the second, the fixture's
 * Rendered passes a Message through FromMessage and Render into a RecordingBuilder, and the tests
 * compare the lines it wrote down. What goes out is read back from the fake client: file requests
 * it was posted and addresses it was asked to open. These pile up within a test, while each test
 * starts with a fixture of its own.
 */
#include "chat/chat_data.h"

#include "chat/chat_rich_objects.h"
#include "chat/chat_session.h"
#include "chat/clip_image.h"
#include "chat_test_env.h"
#include "storage/buddy.h"
#include "talk/talk_message_id.h"
#include "ui/utf16.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jwtalk {
namespace {

// A history view that writes down what is appended.
class RecordingBuilder final : public ChatLineBuilder {
 public:
  // Each call adds one line, a word for the kind and then its value, so a text that begins with a
  // blank shows two blanks in the expected lines.
  void SetParagraphValue(int value) override { lines.push_back("para " + std::to_string(value)); }
  // Keeps just the latest format and adds no line, so the expected lines say nothing of formats.
  void SetFormat(const ChatFormat& f) override { format = f; }
  void AppendText(const std::string& utf8) override { lines.push_back("text " + utf8); }
  // A null object is recorded in lines but not kept in objects, so the two do not match up by
  // index.
  void AppendObject(std::shared_ptr<ui::RichObject> object) override {
    if (object == nullptr) {
      lines.push_back("empty-object");
      return;
    }
    // The size after zooming is recorded, which is where the limits on a received size show.
    const QSize size = object->data().ZoomedSize();
    lines.push_back("object " + object->data().type + " " + std::to_string(size.width()) + "x" +
                    std::to_string(size.height()));
    objects.push_back(object);
  }
  void AppendLink(std::unique_ptr<LinkBase> link) override {
    // The text must be read before the link is moved away below.
    lines.push_back("link " + link->text);
    links.push_back(std::move(link));
  }
  void EndParagraph(bool scroll) override { lines.push_back(scroll ? "end" : "end-noscroll"); }

  std::vector<std::string> lines;
  std::vector<std::shared_ptr<ui::RichObject>> objects;
  std::vector<std::unique_ptr<LinkBase>> links;
  ChatFormat format;
};

// The default side of 4 is where the x=4,y=4 in the expected params comes from.
QImage Square(QRgb colour, int side = 4) {
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(colour);
  return image;
}

class ChatDataTest : public ::testing::Test {
 protected:
  ChatData& Renderer() { return session_.GetChatData(); }
  // Renders into a new view each time, so lines do not carry over between calls. The format is
  // copied out because the view ends with the call.
  std::vector<std::string> Rendered(const Message& m) {
    Renderer().FromMessage(m.from.Str(), m, nullptr, nullptr);
    RecordingBuilder view;
    Renderer().Render(view);
    received_format_ = view.format;
    return view.lines;
  }

  chat_test::FakeClient client_;
  chat_test::FakeViews views_;
  // Must stay below client_ and views_: it is built from them, and members are built in order of
  // declaration and destroyed in reverse.
  ChatSession session_{client_, views_};
  ChatFormat received_format_;
};

TEST_F(ChatDataTest, EditorContentBecomesBodyAndParam) {
  const ClipImage first(Square(qRgb(255, 0, 0)));
  const ClipImage second(Square(qRgb(0, 0, 255), 5));
  FaceEx smile;
  // Fills only the Face part of the FaceEx; its own members keep their defaults.
  static_cast<Face&>(smile) = *BuiltinFaceSet().Find(u":)");
  FaceEx custom = smile;
  custom.owner = 7;
  // Each U+FFF5 stands for the next object in the list. The face gives its code, the pictures
  // "/clip-image" and the face with an owner "/user-face", while the plain number 42 gives
  // nothing.
  Renderer().FromRichText(u"abcd\uFFF5 \uFFF5\uFFF5\uFFF5x\uFFF5",
                          {QVariant::fromValue(smile), QVariant::fromValue(first),
                           QVariant::fromValue(second), QVariant::fromValue(custom), QVariant(42)});
  EXPECT_EQ(Renderer().GetText(), "abcd:) /clip-image/clip-image/user-facex");
  // Positions count in the finished body: "abcd" and ":)" and a blank make 7, and 11 more for the
  // first "/clip-image" make 18.
  EXPECT_EQ(Renderer().GetParam(), "/clip-image:pos=7,len=11,sha1=" + first.sha1 +
                                       ",x=4,y=4/clip-image:pos=18,len=11,sha1=" + second.sha1 +
                                       ",x=5,y=5/user-face:");
  // A second call starts afresh: the position is 0 again and nothing of the earlier content
  // remains.
  Renderer().FromRichText(u"\uFFF5", {QVariant::fromValue(first)});
  EXPECT_EQ(Renderer().GetParam(), "/clip-image:pos=0,len=11,sha1=" + first.sha1 + ",x=4,y=4");
  // A face code typed as text passes through unchanged and needs no param.
  Renderer().FromRichText(u"only text :)", {});
  EXPECT_EQ(Renderer().GetText(), "only text :)");
  EXPECT_EQ(Renderer().GetParam(), "");
}

TEST_F(ChatDataTest, ReceivedPicturesShowAtOnceOrAreAskedOfTheSender) {
  const QImage red = Square(qRgb(255, 0, 0));
  // Stores the red picture first, so that its name is found when the message is rendered; the
  // other two names have no file.
  ASSERT_TRUE(SaveClipImageFile(red));
  const ClipImage present(red);
  // Forty characters, the length of a SHA-1 in hex.
  const std::string absent_a(40, 'a');
  const std::string absent_b(40, 'b');
  Message m =
      chat_test::Incoming("2001@chat.zarn.im/TalkProxy_9", "x/clip-image/clip-imagey/clip-image");
  // The positions follow the body: "x" is at 0, the pictures at 1 and 12, "y" at 23 and the last
  // picture at 24.
  m.param = "/clip-image:pos=1,len=11,sha1=" + present.sha1 + ",x=4,y=4" +
            "/clip-image:pos=12,len=11,sha1=" + absent_a + ",x=30,y=20" +
            "/clip-image:pos=24,len=11,sha1=" + absent_b + ",x=2,y=3";
  // The absent pictures already take their place, in the size the param gives.
  EXPECT_EQ(Rendered(m), (std::vector<std::string>{"para 10", "text x", "object clip_image 4x4",
                                                   "object clip_image 30x20", "text y",
                                                   "object clip_image 2x3", "end"}));
  const auto requests = client_.Posted<RequestFile>(MSG_SEND_FILE_REQUEST);
  // Both absent pictures travel in one request, and the present one is not asked for.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].jid.Str(), "2001@chat.zarn.im/TalkProxy_9");
  EXPECT_EQ(requests[0].files, (std::vector<std::string>{absent_a, absent_b}));

  // Without a resource the contact's best session is asked, with file transfer before
  // without; not the room presence or the web side's bare status that came after it. An
  // unknown contact is not asked.
  Buddy* ann = client_.AddFriend("2001@chat.zarn.im", "Ann");
  client_.SetOnline(ann, "TalkProxy_3");
  // Makes this session the preferred one, although "phone" comes online after it.
  ann->resources.at("TalkProxy_3").status.share = true;
  client_.SetOnline(ann, "phone");
  client_.SetOnline(ann, "mucg1");
  net::Status web;
  web.jid = net::Jid("2001@chat.zarn.im");
  web.show = net::Status::kShowOnline;
  ann->UpdateResource(web);
  m.from = net::Jid("2001@chat.zarn.im");
  Rendered(m);
  ann->resources.at("TalkProxy_3").status.share = false;
  Rendered(m);
  m.from = net::Jid("2999@chat.zarn.im");
  Rendered(m);
  const auto after = client_.Posted<RequestFile>(MSG_SEND_FILE_REQUEST);
  // The list still holds the request from the first part, so 3 means one for each of the two
  // renderings for the known contact and none for the unknown one.
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[1].jid.Str(), "2001@chat.zarn.im/TalkProxy_3");
  EXPECT_EQ(after[2].jid.Str(), "2001@chat.zarn.im/phone") << "the latest session";
}

TEST_F(ChatDataTest, MalformedParamsNeverReachOutsideTheBody) {
  const std::string name(40, 'c');
  struct Row {
    std::string body;
    std::string param;
    std::vector<std::string> lines;
  };
  // Positions and lengths are held to the body: 999 in "ab" puts the picture at the end, and -5
  // with length 99999 covers all of "abcdef". A size of 100000 is cut to 3967. In the last row the
  // second picture points back to 1 after the first has used up the text to the end, so it follows
  // at once and no text is repeated.
  const std::vector<Row> rows = {
      {"plain :) text",
       "",
       {"para 10", "text plain ", "object face_image 16x16", "text  text", "end"}},
      {"no slash", "clip-image:pos=0,len=2", {"para 10", "text no slash", "end"}},
      {"ab",
       "/clip-image:pos=999,len=11,sha1=" + name + ",x=1,y=1",
       {"para 10", "text ab", "object clip_image 1x1", "end"}},
      {"abcdef",
       "/clip-image:pos=-5,len=99999,sha1=" + name + ",x=2,y=2",
       {"para 10", "object clip_image 2x2", "end"}},
      {"ab",
       "/clip-image:pos=1,len=1,sha1=" + name + ",x=100000,y=100000",
       {"para 10", "text a", "object clip_image 3967x3967", "end"}},
      {"abc", "/clip-image", {"para 10", "text abc", "end"}},
      {"abc", "/user-face:smile", {"para 10", "empty-object", "text abc", "end"}},
      {"abcdef",
       "/clip-image:pos=4,len=2,x=1,y=1/clip-image:pos=1,len=1,x=1,y=1",
       {"para 10", "text abcd", "object clip_image 1x1", "object clip_image 1x1", "end"}},
  };
  for (const Row& row : rows) {
    Message m = chat_test::Incoming("2001@chat.zarn.im/r", row.body);
    m.param = row.param;
    EXPECT_EQ(Rendered(m), row.lines) << row.param;
  }
}

TEST_F(ChatDataTest, ReceivedTextIsBlackAtFourteenPixelsInTheSendersFace) {
  Message m = chat_test::Incoming("2001@chat.zarn.im/r", "hello");
  m.has_format = true;
  m.face = "DejaVu Serif";
  // Height and ink are set to values other than the expected 14 and 0, to show that the sender's
  // are not taken over.
  m.height = 30;
  m.ink = 255;
  m.bold = true;
  m.italic = true;
  Rendered(m);
  EXPECT_EQ(received_format_.face_name, "DejaVu Serif");
  EXPECT_EQ(received_format_.height, 14);
  EXPECT_EQ(received_format_.ink, 0u);
  EXPECT_TRUE(received_format_.bold);
  EXPECT_TRUE(received_format_.italic);
  // The message still says bold, but without has_format that must not count.
  m.has_format = false;
  Rendered(m);
  EXPECT_FALSE(received_format_.bold);
  EXPECT_EQ(received_format_.height, 14);
}

TEST_F(ChatDataTest, OnlyWebAddressesBecomeLinks) {
  const auto lines = Rendered(
      chat_test::Incoming("2001@chat.zarn.im/r",
                          "a https://x.org/p?q=1 b file:///etc/passwd c mailto://m@x ftp://f.org"));
  // The file and mailto addresses are split off as runs of their own, yet stay text.
  EXPECT_EQ(lines,
            (std::vector<std::string>{"para 10", "text a ", "link https://x.org/p?q=1", "text  b ",
                                      "text file:///etc/passwd", "text  c ", "text mailto://m@x",
                                      "text  ", "link ftp://f.org", "end"}));
  // The link checks the address itself on activation, so even a HyperLink built directly from a
  // file address opens nothing.
  HyperLink link("https://x.org/", &client_);
  link.Activate();
  HyperLink local("file:///etc/passwd", &client_);
  local.Activate();
  EXPECT_EQ(client_.opened, (std::vector<std::string>{"https://x.org/"}));
}

TEST_F(ChatDataTest, TheUsersNoFaceSettingShowsCodesAsText) {
  client_.config.SetUserValue("chat.no-face", true);
  // The code is still split off from the text before it; it just arrives as text instead of an
  // object.
  EXPECT_EQ(Rendered(chat_test::Incoming("2001@chat.zarn.im/r", "a:)")),
            (std::vector<std::string>{"para 10", "text a", "text :)", "end"}));
}

}  // namespace
}  // namespace jwtalk
