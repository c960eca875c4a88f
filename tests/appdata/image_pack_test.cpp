#include "appdata/image_pack.h"

#include "appdata/default_skin.h"
#include "appdata/image_lists.h"
#include "appdata/picture_digests.h"
#include "skin/data_loader.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// The suite's QApplication comes from menu_cmd_test.cpp's environment.
namespace appdata {
namespace {

std::span<const ImageItem> ItemsOf(const ImageList& list) {
  return {&list.Item(0), static_cast<size_t>(list.GetCount())};
}

// Every picture of every list unpacks to exactly what the packs gave before they were split
// into one entry per picture: the fixture holds the digests of those pictures.
TEST(ImagePack, EveryCompiledInPictureIsThePictureItWasBeforeThePackWasSplit) {
  std::ifstream in(testing_support::FixturePath("appdata/built_in_picture_digests.txt"));
  std::vector<std::string> expected;
  for (std::string line; std::getline(in, line);) {
    expected.push_back(line);
  }
  const std::vector<std::string> actual = appdata_test::PictureDigestLines();
  ASSERT_EQ(actual.size(), expected.size());
  int differing = 0;
  for (size_t i = 0; i < actual.size(); ++i) {
    if (actual[i] != expected[i] && ++differing <= 10) {
      ADD_FAILURE() << "was " << expected[i] << ", is " << actual[i];
    }
  }
  EXPECT_EQ(differing, 0);
}

TEST(ImagePack, APictureIsUnpackedAtItsFirstUseAndOnlyOnce) {
  // A list of its own over the real pack, so that no earlier use of SkinDefault counts.
  const ImageList list("SkinDefault", ItemsOf(SkinDefault()), ":/skin/skin_default.pack");
  EXPECT_EQ(list.UnpackedCount(), 0);
  const QImage close = list.Get("btn_close1");
  EXPECT_EQ(list.UnpackedCount(), 1);
  const QImage again = list.Get("btn_close1");
  EXPECT_EQ(list.UnpackedCount(), 1);
  EXPECT_EQ(again.constBits(), close.constBits());  // the same pixels, not a second unpacking
  EXPECT_EQ(close, SkinDefault().Get("btn_close1"));

  // Threads asking for the same pictures at once unpack each of them once.
  std::vector<std::vector<QImage>> seen(8);
  std::vector<std::thread> threads;
  for (auto& images : seen) {
    threads.emplace_back([&list, &images] {
      for (int i = 100; i < 120; ++i) {
        images.push_back(list.Get(i));
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(list.UnpackedCount(), 21);
  for (const auto& images : seen) {
    for (int i = 0; i < 20; ++i) {
      EXPECT_EQ(images[static_cast<size_t>(i)].constBits(),
                seen[0][static_cast<size_t>(i)].constBits());
    }
  }
}

TEST(ImagePack, TheBuiltInSkinUnpacksOnlyThePicturesItReads) {
  const int before = SkinDefault().UnpackedCount();
  RegisterDefaultSkinImages();
  EXPECT_EQ(SkinDefault().UnpackedCount(), before);
  const ui::SpotImage& close = jwbase::GetSkinImage("@btn_close2.png");
  EXPECT_LE(SkinDefault().UnpackedCount(), before + 1);
  EXPECT_EQ(close.image, SkinDefault().Get("btn_close2"));
  EXPECT_TRUE(jwbase::GetSkinImage("@no_such_picture.png").IsEmpty());
  EXPECT_LE(SkinDefault().UnpackedCount(), before + 1);
}

// A pack of three small pictures, written as tools/skin-art writes one, that each case damages
// in its own way before it is read.
struct TestPack {
  struct Record {
    quint16 width;
    quint16 height;
    quint32 offset;  // 0: where the entry is
    quint32 length;  // 0: the entry's length
  };
  static constexpr ImageItem kItems[] = {{"a", 2, 2}, {"b", 3, 1}, {"c", 1, 1}};
  static constexpr quint32 kColours[] = {0xff000080, 0x00ff00ff, 0x0000ffff};  // R, G, B, A

  QByteArray magic = "PIX1";
  std::vector<Record> index;
  std::vector<QByteArray> entries;
  qsizetype cut_to = -1;  // the pack's length when cut short

  static QByteArray Pixels(int i) {
    QByteArray pixels;
    for (int p = 0; p < kItems[i].width * kItems[i].height; ++p) {
      const quint32 big = qToBigEndian(kColours[i]);
      pixels.append(reinterpret_cast<const char*>(&big), 4);
    }
    return pixels;
  }
  static QImage Picture(int i) {
    const QByteArray pixels = Pixels(i);
    return QImage(reinterpret_cast<const uchar*>(pixels.constData()), kItems[i].width,
                  kItems[i].height, QImage::Format_RGBA8888)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }

  TestPack() {
    for (int i = 0; i < 3; ++i) {
      index.push_back(
          {static_cast<quint16>(kItems[i].width), static_cast<quint16>(kItems[i].height), 0, 0});
      entries.push_back(qCompress(Pixels(i), 9));
    }
  }

  [[nodiscard]] std::string Bytes() const {
    QByteArray out = magic;
    const auto put = [&out](auto number) {
      const auto little = qToLittleEndian(number);
      out.append(reinterpret_cast<const char*>(&little), sizeof little);
    };
    put(static_cast<quint32>(index.size()));
    auto offset = static_cast<quint32>(out.size() + 12 * index.size());
    for (size_t i = 0; i < index.size(); ++i) {
      const auto length = static_cast<quint32>(entries[i].size());
      put(index[i].width);
      put(index[i].height);
      put(index[i].offset != 0 ? index[i].offset : offset);
      put(index[i].length != 0 ? index[i].length : length);
      offset += length;
    }
    for (const QByteArray& entry : entries) {
      out += entry;
    }
    return (cut_to < 0 ? out : out.left(cut_to)).toStdString();
  }
};

TEST(ImagePack, ADamagedEntryIsRefusedAndTheOtherPicturesStayWhole) {
  struct Case {
    const char* name;
    std::function<void(TestPack&)> damage;
    std::vector<bool> whole;
  };
  const Case cases[] = {
      {"whole", [](TestPack&) {}, {true, true, true}},
      {"garbled stream",
       [](TestPack& p) { p.entries[1][8] = static_cast<char>(~p.entries[1][8]); },
       {true, false, true}},
      {"stream cut short", [](TestPack& p) { p.index[1].length = 10; }, {true, false, true}},
      // A length prefix that would make the unpacker take 2 GB is not believed.
      {"length prefix not the picture's",
       [](TestPack& p) { p.entries[1][0] = 0x7f; },
       {true, false, true}},
      {"size not the listed one", [](TestPack& p) { p.index[1].width = 4; }, {true, false, true}},
      {"entry beyond the end",
       [](TestPack& p) { p.index[1].offset = 0xfffffff0; },
       {true, false, true}},
      {"last picture missing",
       [](TestPack& p) {
         p.index.pop_back();
         p.entries.pop_back();
       },
       {true, true, false}},
      {"index cut short", [](TestPack& p) { p.cut_to = 20; }, {false, false, false}},
      {"not a pack of pictures", [](TestPack& p) { p.magic = "PIX0"; }, {false, false, false}},
  };
  testing_support::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestPack pack;
    c.damage(pack);
    const std::string path = (dir / (std::string(c.name) + ".pack")).string();
    testing_support::WriteFileBytes(path, pack.Bytes());
    const ImageList list("Test", TestPack::kItems, path);
    for (int i = 0; i < 3; ++i) {
      QImage expected = TestPack::Picture(i);
      if (!c.whole[static_cast<size_t>(i)]) {
        expected.fill(Qt::transparent);  // of its listed size all the same
      }
      EXPECT_EQ(list.Get(i), expected) << i;
    }
  }
}

}  // namespace
}  // namespace appdata
