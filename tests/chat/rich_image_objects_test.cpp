// What the chat's two object types give the clipboard, their save-as item, their reading from
// stored text and the picture inserter.

#include "chat/chat_edit.h"
#include "chat/chat_param.h"
#include "chat/chat_rich_objects.h"
#include "chat/clip_inserter.h"
#include "chat_test_env.h"
#include "support/qt_widget_app.h"
#include "ui/rich_object_clip.h"

#include <QBuffer>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace jwtalk {
namespace {

QByteArray Png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

class RichImageObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::EnsureWidgetApp();
    client_ = std::make_unique<chat_test::FakeClient>();
    // The types must be registered before CreateRichObject can build a "clip_image" from stored
    // data. SetUp runs before each test, so the registration has to bear being repeated in one
    // process.
    RegisterChatObjectTypes();
  }
  std::unique_ptr<chat_test::FakeClient> client_;
};

TEST_F(RichImageObjectsTest, StoredPicturesLargerThanAnObjectStayPlain) {
  ui::RichObjectData data;
  data.type = "clip_image";
  // The limit holds for a single side and is inclusive: one pixel too many gives an object that
  // still exists but has no value, while a width of exactly kMaxClipSide is read.
  QImage wide(kMaxClipSide + 1, 2, QImage::Format_ARGB32);
  wide.fill(Qt::blue);
  data.data = Png(wide);
  EXPECT_FALSE(RichObjectValue(*ui::CreateRichObject(data)).isValid());
  QImage largest(kMaxClipSide, 1, QImage::Format_ARGB32);
  largest.fill(Qt::blue);
  data.data = Png(largest);
  EXPECT_EQ(RichObjectValue(*ui::CreateRichObject(data)).value<ClipImage>().image.width(),
            kMaxClipSide);
}

TEST_F(RichImageObjectsTest, ClipboardOfEmoticonsAndPictures) {
  FaceEx face;
  face.code = u"^_^";
  QMimeData face_mime;
  ASSERT_TRUE(ui::PutObjectOnMime(*MakeFaceObject(face), face_mime));
  EXPECT_EQ(face_mime.text(), QStringLiteral("^_^"));

  QImage red(5, 3, QImage::Format_ARGB32_Premultiplied);
  red.fill(Qt::red);
  const auto picture = MakeClipRichObject(ClipImage(red));
  EXPECT_TRUE(picture->ClipData("wtext").isEmpty());
  QMimeData picture_mime;
  ASSERT_TRUE(ui::PutObjectOnMime(*picture, picture_mime));
  EXPECT_FALSE(picture_mime.hasText());
  EXPECT_EQ(qvariant_cast<QImage>(picture_mime.imageData()).size(), QSize(5, 3));
}

TEST_F(RichImageObjectsTest, SaveAsProposesTheNameInTheDocumentFolder) {
  // An alpha of 128 tells the formats apart: a JPEG, which the target's name suggests, could not
  // keep it.
  QImage half(4, 4, QImage::Format_ARGB32);
  half.fill(qRgba(10, 20, 30, 128));
  const ClipImage clip(half);
  const auto object = MakeClipRichObject(clip);
  QString proposed;
  const std::string target = (client_->home / "saved.jpg").string();
  // AskSavePath is shared by the whole class, and this lambda holds references to locals of the
  // test. It is set back to null after the trigger, since a later call would reach variables that
  // are gone.
  ClipRichImage::AskSavePath = [&](QWidget*, const QString& path) {
    proposed = path;
    return QString::fromStdString(target);
  };
  QMenu menu;
  object->Menu(menu, nullptr);
  ASSERT_EQ(menu.actions().size(), 1);
  EXPECT_EQ(menu.actions()[0]->text(), QStringLiteral("另存为 ..."));
  EXPECT_TRUE(menu.actions()[0]->isEnabled());
  menu.actions()[0]->trigger();
  ClipRichImage::AskSavePath = nullptr;
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  EXPECT_EQ(proposed, documents + "/" + QString::fromStdString(clip.sha1) + ".png");
  // The name is a SHA-1 in lower-case hex: 20 bytes make 40 digits.
  EXPECT_TRUE(QRegularExpression("^[0-9a-f]{40}$").match(QString::fromStdString(clip.sha1)).hasMatch());
  const QImage saved(QString::fromStdString(target), "PNG");
  ASSERT_FALSE(saved.isNull()) << "a PNG whatever the extension";
  EXPECT_TRUE(saved.hasAlphaChannel());
  EXPECT_EQ(saved.pixel(0, 0), half.pixel(0, 0));
}

TEST_F(RichImageObjectsTest, AnEmptyPictureInsertsAnEmptyObject) {
  ChatEdit editor;
  const std::u16string text = u"ab";
  editor.InsertText(&text);
  editor.SetSelection(0, 1);
  ClipInserter::InsertImage(editor, QImage());
  std::vector<ChatEdit::Object> objects;
  // The insertion replaces the selected "a". One U+FFF5 stands in the text for the object, so "ab"
  // becomes that character and "b", and the object itself arrives in the list.
  EXPECT_EQ(editor.GetRange(0, editor.GetLength(), objects), u"\uFFF5b");
  ASSERT_EQ(objects.size(), 1u);
  // A null image still makes an object, only one without size or hash, so code that reads the
  // value must not count on a SHA-1 being there.
  EXPECT_EQ(objects[0]->data().ZoomedSize(), QSize(0, 0));
  EXPECT_TRUE(RichObjectValue(*objects[0]).value<ClipImage>().sha1.empty());
}

}  // namespace
}  // namespace jwtalk
