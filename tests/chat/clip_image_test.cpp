/*
 * Pins down how a clipped picture is identified: its name is a digest of its stored form, so the
 * name survives a change of pixel format and a trip through a PNG file, yet changes with one
 * colour byte. Two small pictures, one opaque and one with alpha, feed most of the tests. They go
 * through naming, saving and loading by name, text descriptions, and rich objects that are painted
 * or rebuilt from bytes. A picture must be saved before it can be loaded by name, and saving
 * writes under the fixture's document folder.
 */
#include "chat/clip_image.h"

#include "chat/chat_rich_objects.h"
#include "chat_test_env.h"
#include "config/config_impl.h"
#include "ui/rich_object.h"

#include <QFile>
#include <QPainter>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

namespace jwtalk {
namespace {

// A picture of straight RGBA pixels, row by row.
QImage Picture(int width, int height, const std::vector<std::array<uchar, 4>>& pixels) {
  QImage image(width, height, QImage::Format_RGBA8888);
  for (int y = 0; y < height; ++y) {
    uchar* row = image.scanLine(y);
    for (int x = 0; x < width; ++x) {
      // The list must hold width * height entries, since the index is not checked. In a picture 3
      // wide, x 1 of row 1 is entry 4.
      std::copy_n(pixels[y * width + x].begin(), 4, row + x * 4);
    }
  }
  return image;
}

QImage Opaque() {
  return Picture(3, 2,
                 {{255, 0, 0, 255},
                  {0, 255, 0, 255},
                  {0, 0, 255, 255},
                  {10, 20, 30, 255},
                  {40, 50, 60, 255},
                  {70, 80, 90, 255}});
}

QImage HalfTransparent() {
  return Picture(2, 2, {{255, 0, 0, 128}, {0, 0, 255, 64}, {12, 34, 56, 200}, {0, 0, 0, 0}});
}

class ClipImageTest : public ::testing::Test {
 protected:
  chat_test::FakeClient client_;  // the document folder with its "clipimg"
};

TEST_F(ClipImageTest, NamesAreTheDigestsOfTheStoredForm) {
  // Computed apart from this code, from the stored form's definition.
  EXPECT_EQ(ClipImageName(Opaque()), "1b5250c5930c5d5f477f9363dc741934d0f4da70");
  EXPECT_EQ(ClipImageName(HalfTransparent()), "6f864c0293e27e2bb6ec4998102c7001ead6f27e");
  const std::string form = StoredImageForm(Opaque());
  // The length 13 is given because the literal contains zero bytes, at which a plain C string
  // would end. Byte 0 is 3 for the opaque picture and 4 for the one with alpha; bytes 1 and 3
  // match the 3 x 2 size.
  EXPECT_EQ(form.substr(0, 13),
            std::string("\x03\x03\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00", 13));
  EXPECT_EQ(StoredImageForm(HalfTransparent())[0], 4);
  EXPECT_EQ(ClipImageName(QImage()), "");
  EXPECT_EQ(ClipImage(QImage()).sha1, "");
  // The same picture in another pixel format has the same name.
  EXPECT_EQ(ClipImageName(Opaque().convertToFormat(QImage::Format_RGB32)), ClipImageName(Opaque()));
}

TEST_F(ClipImageTest, OnePixelChangesTheName) {
  QImage changed = Opaque();
  // Byte 2 of row 1 is the blue of its first pixel, which goes from 30 to 31.
  changed.scanLine(1)[2] = 31;
  EXPECT_NE(ClipImageName(changed), ClipImageName(Opaque()));
  EXPECT_EQ(ClipImage(Opaque()).sha1, ClipImage(Opaque()).sha1);
}

TEST_F(ClipImageTest, APngRoundTripKeepsTheName) {
  const QImage premultiplied =
      HalfTransparent().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // Each picture is compared with its own name, so rounding lost in premultiplying beforehand does
  // not matter; only the save and load must be lossless.
  for (const QImage& picture : {Opaque(), HalfTransparent(), premultiplied}) {
    const ClipImage clip(picture);
    ASSERT_TRUE(SaveClipImageFile(picture));
    const std::string path = ClipImagePath(clip.sha1);
    EXPECT_EQ(path, client_.DocumentDir() + "/clipimg/" + clip.sha1 + ".png");
    ASSERT_TRUE(std::filesystem::exists(path));
    const QImage loaded = LoadClipImage(clip.sha1);
    ASSERT_FALSE(loaded.isNull());
    EXPECT_EQ(ClipImage(loaded).sha1, clip.sha1);
  }
  // A well-formed name with no file behind it and a malformed name both give a null image.
  EXPECT_TRUE(LoadClipImage(std::string(40, 'a')).isNull());
  EXPECT_TRUE(LoadClipImage("../../etc/passwd").isNull());
}

TEST_F(ClipImageTest, OnlyFortyLowerHexDigitsAreNames) {
  EXPECT_TRUE(IsClipName(std::string(40, 'f')));
  // One too short, one too long, upper case, then two of the right length with characters that are
  // not hex digits, and the empty name.
  for (const std::string& bad :
       {std::string(39, 'a'), std::string(41, 'a'), std::string(40, 'A'),
        std::string(39, 'a') + "/", std::string("../") + std::string(37, 'a'), std::string()}) {
    EXPECT_FALSE(IsClipName(bad)) << bad;
    EXPECT_EQ(ClipImagePath(bad), "") << bad;
  }
}

TEST_F(ClipImageTest, DescriptionsRoundTripAndClampHostileSizes) {
  const ClipImage clip(Opaque());
  EXPECT_EQ(clip.GetDescription(), "sha1=" + clip.sha1 + ",x=3,y=2");
  ClipImage read;
  read.ParseDescription(clip.GetDescription());
  EXPECT_EQ(read.sha1, clip.sha1);
  EXPECT_EQ(read.width, 3);
  EXPECT_EQ(read.height, 2);
  // Parsing into an object already filled replaces its sizes: 100000 is cut to 3967 and -5 is
  // raised to 0.
  read.ParseDescription("sha1=ab,x=100000,y=-5");
  EXPECT_EQ(read.width, 3967);
  EXPECT_EQ(read.height, 0);
  const QImage placeholder = MakeClipPlaceholder(100000, 4);
  EXPECT_EQ(placeholder.size(), QSize(3967, 4));
  const QImage small = MakeClipPlaceholder(2, 1);
  EXPECT_EQ(small.constBits()[0], 78);
  EXPECT_EQ(small.constBits()[7], 78);
  // pixelColor undoes premultiplication, so the same four bytes in a premultiplied format would
  // read as white here, not as grey 78.
  EXPECT_EQ(small.pixelColor(0, 0), QColor(78, 78, 78, 78)) << "grey, partly transparent";
}

TEST_F(ClipImageTest, RichObjectsCarryTheirValueSizeAndPicture) {
  const ClipImage clip(Opaque());
  const auto object = MakeClipRichObject(clip);
  EXPECT_EQ(object->data().type, "clip_image");
  EXPECT_EQ(object->data().ZoomedSize(), QSize(3, 2));
  EXPECT_EQ(RichObjectValue(*object).value<ClipImage>().sha1, clip.sha1);
  EXPECT_EQ(object->Write().toStdString(), StoredImageForm(Opaque()));

  QImage canvas(4, 4, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::white);
  {
    // The inner block destroys the painter, which ends the painting before the canvas is read and
    // filled again.
    QPainter painter(&canvas);
    object->Paint(painter, QRect(0, 0, 3, 2));
  }
  EXPECT_EQ(canvas.pixelColor(0, 0), QColor(255, 0, 0));
  EXPECT_EQ(canvas.pixelColor(3, 3), QColor(Qt::white));

  // A picture on its way shows as a grey rectangle on the history's white.
  ClipImage waiting;
  waiting.sha1 = std::string(40, 'a');
  waiting.width = 3;
  waiting.height = 2;
  canvas.fill(Qt::white);
  {
    QPainter painter(&canvas);
    // Grey 78 at alpha 78 over white gives about 78 * 78 / 255 + 255 - 78 = 201, inside the bounds
    // below.
    MakeClipShownObject(waiting)->Paint(painter, QRect(0, 0, 3, 2));
  }
  const QColor shown = canvas.pixelColor(1, 1);
  EXPECT_EQ(shown.red(), shown.blue());
  EXPECT_LT(shown.red(), 220) << "visibly grey, not white";
  EXPECT_GT(shown.red(), 150) << "partly transparent";

  FaceEx face;
  // Only the Face part is assigned; what FaceEx adds keeps its initial state.
  static_cast<Face&>(face) = *BuiltinFaceSet().Get(0);
  const auto face_object = MakeFaceObject(face);
  EXPECT_EQ(face_object->data().type, "face_image");
  EXPECT_EQ(face_object->data().ZoomedSize(), QSize(16, 16));
  EXPECT_EQ(face_object->Write(), QByteArray(":)"));
  EXPECT_EQ(RichObjectValue(*face_object).value<FaceEx>().code, u":)");

  const ClipImage empty{QImage()};
  EXPECT_EQ(MakeClipRichObject(empty)->data().ZoomedSize(), QSize(0, 0));
}

// Reading is not the reverse of Write: a clip object writes its stored form, but bytes in that
// form give no valid value, while the PNG file's bytes do.
TEST_F(ClipImageTest, StoredTextReadsBackAsAPictureOnlyFromAnImageFile) {
  RegisterChatObjectTypes();
  ui::RichObjectData data;
  data.type = "clip_image";
  data.size = QSize(3, 2);
  data.data = QByteArray::fromStdString(StoredImageForm(Opaque()));
  EXPECT_FALSE(RichObjectValue(*ui::CreateRichObject(data)).isValid());

  const ClipImage clip(Opaque());
  ASSERT_TRUE(SaveClipImageFile(Opaque()));
  QFile png(QString::fromStdString(ClipImagePath(clip.sha1)));
  ASSERT_TRUE(png.open(QIODevice::ReadOnly));
  // Type and size stay as they were, so the bytes alone make the difference.
  data.data = png.readAll();
  EXPECT_EQ(RichObjectValue(*ui::CreateRichObject(data)).value<ClipImage>().sha1, clip.sha1);

  data.type = "face_image";
  // This is the text a face object writes, and it does not read back as a value either.
  data.data = ":)";
  EXPECT_FALSE(RichObjectValue(*ui::CreateRichObject(data)).isValid());
}

}  // namespace
}  // namespace jwtalk
