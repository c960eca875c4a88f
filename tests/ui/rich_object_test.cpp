/*
 * Follows embedded objects from their "@@type:size" text through the parser into the document, its
 * layout and the painted pixels. A fixture registers a factory for a test type that records what
 * the parser hands over, and its objects fill their box with one colour, so a pixel tells whether
 * painting took place. Further tests cover a type nobody registered and the image types that need
 * no registration here. A type must be registered before the text is parsed, because the factory
 * runs during parsing.
 */
#include "ui/rich_object.h"

#include "qt_test_app.h"
#include "ui/qtf.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The 7-bit form of binary object data: a header byte holding bit 7 of the (up to) seven
// bytes of its group; every byte of a group has bit 7 set.
std::string SevenBit(const QByteArray& data) {
  // Each group of up to seven bytes is preceded by a header whose bit i is the top bit of byte i.
  // The bytes 80 01 become 81 80 81: the header 81 says that byte 0 had its top bit set, and the
  // bytes follow with that bit forced on.
  std::string out;
  for (qsizetype start = 0; start < data.size(); start += 7) {
    unsigned char header = 0x80;
    std::string group;
    for (qsizetype i = 0; i < 7 && start + i < data.size(); ++i) {
      const auto byte = static_cast<unsigned char>(data[start + i]);
      header |= static_cast<unsigned char>(((byte >> 7) & 1) << i);
      group += static_cast<char>(byte | 0x80);
    }
    out += static_cast<char>(header);
    out += group;
    // True after every tenth group (63 = 9 * 7), so 256 bytes of data contain three line breaks.
    if (start % 70 == 63) {
      out += "\r\n";  // line breaks inside the data are skipped
    }
  }
  return out;
}

struct Seen {
  std::vector<ui::RichObjectData> objects;
};

class RecordingObject : public ui::RichObject {
 public:
  using RichObject::RichObject;
  void Paint(QPainter& painter, const QRect& rect) const override {
    painter.fillRect(rect, QColor(0, 200, 0));
  }
};

class RichObjectRegistry : public testing::Test {
 protected:
  void SetUp() override {
    ui_test::EnsureApp();
    // The factory keeps a pointer to this fixture, so TearDown has to remove the type before the
    // fixture is destroyed.
    ui::RegisterRichObjectType("test_type", [this](const ui::RichObjectData& data) {
      seen_.objects.push_back(data);
      return std::make_shared<RecordingObject>(data);
    });
  }
  void TearDown() override { ui::UnregisterRichObjectType("test_type"); }

  Seen seen_;
};

TEST_F(RichObjectRegistry, GivesARegisteredTypeItsSizeAndDataInEachForm) {
  // All 256 byte values, so that NUL, control bytes and bytes with the top bit set have to survive
  // both binary forms.
  QByteArray binary;
  for (int i = 0; i < 256; ++i) {
    binary.append(static_cast<char>(i));
  }
  // Three objects, one for each form of data: backquoted text, in which a doubled backquote stands
  // for one, base64 in parentheses and the 7-bit form. "&" between the sizes asks to keep the
  // ratio and "*" does not; "/-5" is the vertical offset.
  const std::string qtf = "a@@test_type:30&20/-5`text `` data`b@@test_type:10*10(" +
                          binary.toBase64().toStdString() + ")c@@test_type:4*6" + SevenBit(binary) +
                          "[1 ]d";
  QTextDocument doc;
  const ui::QtfReadResult result = ui::ParseQtf(qtf, doc, ui::kZoomOneToOne);
  ASSERT_TRUE(result.ok) << result.error;
  ASSERT_EQ(seen_.objects.size(), 3u);
  EXPECT_EQ(seen_.objects[0].size, QSize(30, 20));
  EXPECT_TRUE(seen_.objects[0].keep_ratio);
  EXPECT_EQ(seen_.objects[0].ydelta, -5);
  EXPECT_EQ(seen_.objects[0].data, "text ` data");
  EXPECT_EQ(seen_.objects[1].size, QSize(10, 10));
  EXPECT_FALSE(seen_.objects[1].keep_ratio);
  EXPECT_EQ(seen_.objects[1].data, binary);
  EXPECT_EQ(seen_.objects[2].size, QSize(4, 6));
  EXPECT_EQ(seen_.objects[2].data, binary);
  // Each object takes exactly one character, U+FFFC, and none of its data leaks into the text.
  EXPECT_EQ(doc.toPlainText(), QString("a\uFFFCb\uFFFCc\uFFFCd"));
}

TEST_F(RichObjectRegistry, LaysObjectsOutAtTheirZoomedSize) {
  QTextDocument doc;
  // At 96 / 600 the 600 by 300 dots become 96 by 48 pixels.
  ui::ParseQtf("@@test_type:600&300`x`", doc, ui::Zoom{96, 600});
  std::vector<ui::RichObject*> objects;
  // Collects bare pointers, which are usable just as long as the document keeps its objects.
  ui::ForEachRichObject(doc, [&](ui::RichObject& object, int) { objects.push_back(&object); });
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0]->data().ZoomedSize(), QSize(96, 48));
  EXPECT_EQ(objects[0]->intrinsicSize(&doc, 0, QTextFormat()), QSizeF(96, 48));
  doc.setTextWidth(200);
  EXPECT_GE(doc.size().height(), 48);

  QImage image(200, 60, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  doc.drawContents(&painter);
  // Ends painting before pixels are read back from the image.
  painter.end();
  EXPECT_EQ(image.pixelColor(48, 24), QColor(0, 200, 0));  // the type painted its box
  EXPECT_EQ(image.pixelColor(150, 24), QColor(Qt::white));
}

TEST(RichObject, ShowsAnUnknownTypeAsAnEmptyBoxOfItsSize) {
  ui_test::EnsureApp();
  QTextDocument doc;
  // The type name and data are kept although no factory exists, so writing the object out again
  // loses nothing.
  ui::ParseQtf("[+10 @@nobody_knows:40&30`kept data`]", doc, ui::kZoomOneToOne);
  std::vector<ui::RichObject*> objects;
  ui::ForEachRichObject(doc, [&](ui::RichObject& object, int) { objects.push_back(&object); });
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0]->data().type, "nobody_knows");
  EXPECT_EQ(objects[0]->Write(), "kept data");
  EXPECT_EQ(objects[0]->intrinsicSize(&doc, 0, QTextFormat()), QSizeF(40, 30));

  doc.setTextWidth(100);
  QImage image(100, 40, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  doc.drawContents(&painter);
  painter.end();
  EXPECT_NE(image.pixelColor(0, 15), QColor(Qt::white));  // the frame
  // The box is 40 pixels wide and starts at column 0, so column 39 is its right edge.
  EXPECT_NE(image.pixelColor(39, 15), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(20, 15), QColor(Qt::white));  // empty inside
  EXPECT_EQ(image.pixelColor(60, 15), QColor(Qt::white));  // nothing beyond its width
}

TEST(RichObject, DrawsBuiltInImageTypes) {
  ui_test::EnsureApp();
  QImage red(4, 4, QImage::Format_ARGB32);
  red.fill(QColor(255, 0, 0));
  QByteArray png;
  QBuffer buffer(&png);
  // The buffer has to be open for writing before the image is encoded into it; the bytes end up in
  // png.
  buffer.open(QIODevice::WriteOnly);
  red.save(&buffer, "PNG");
  // The image is captured by value, so the list stays usable after this test's locals are gone.
  // Other names give a null image.
  ui::RegisterImageList("TestList",
                        [red](const std::string& name) { return name == "red" ? red : QImage(); });
  QTextDocument doc;
  // Both images are 4 by 4 pixels scaled to 20 by 20 and stand side by side, so x = 10 and x = 30
  // are their centres.
  ui::ParseQtf("[+10 @@PNG:20&20(" + png.toBase64().toStdString() + ")@@iml:20*20`TestList:red`]",
               doc, ui::kZoomOneToOne);
  doc.setTextWidth(100);
  QImage image(100, 30, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  doc.drawContents(&painter);
  painter.end();
  EXPECT_EQ(image.pixelColor(10, 10), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(30, 10), QColor(255, 0, 0));
}

}  // namespace
