/*
 * Holds the compiled-in image lists to hand-written tables: their order and counts, what a name
 * finds in them, and which of them rich text can reach. The first three tests read the lists
 * directly, while the last registers them and draws through a rich object. Adding a picture to a
 * list changes its count here, and putting it before a listed one changes that index too.
 */
#include "appdata/image_lists.h"

#include "appdata/image_list_probe.h"

#include <gtest/gtest.h>

namespace appdata {
namespace {

using appdata_test::DrawsPlaceholder;

// Class names repeat, so a list is told by its place: FaceImgs stands at 5 with one picture and at
// 10 and 22 with 24 each.
TEST(ImageLists, AreSetUpInOrderWithTheirImageCounts) {
  struct Expected {
    const char* name;
    int count;
  };
  const Expected expected[] = {
      {"VipImages", 4},    {"FeedBgImgs", 8},    {"ChatImg", 20},       {"SystemImage", 21},
      {"ClipSrceen", 2},   {"FaceImgs", 1},      {"ConfigRes", 9},      {"ApplicationRes", 61},
      {"NotifyImg", 1},    {"PicFrameImgs", 1},  {"FaceImgs", 24},      {"WebIcon", 15},
      {"WebIcon2", 8},     {"FaceImg", 1},       {"StatusFaceImgs", 1}, {"VipImages", 4},
      {"FileShareIml", 3}, {"FeedImgs", 42},     {"FaceImgnotify", 1},  {"FaceImgss", 1},
      {"PicFrameImgs", 5}, {"RoundRectImgs", 2}, {"FaceImgs", 24},      {"SkinDefault", 661},
  };
  const std::vector<const ImageList*> lists = AllImageLists();
  // Ends the test on a length mismatch, because the loop could otherwise read past the end of
  // expected.
  ASSERT_EQ(lists.size(), std::size(expected));
  for (std::size_t i = 0; i < lists.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(lists[i]->class_name(), expected[i].name);
    EXPECT_EQ(lists[i]->GetCount(), expected[i].count);
  }
}

TEST(ImageLists, FindImagesByNameWithTheirSizesAndSpots) {
  struct Case {
    const ImageList& list;
    const char* name;
    int index;
    QSize size;
    QPoint hot_spot;
    QPoint second_spot;
  };
  const Case cases[] = {
      {FaceImgsOfStatusCtrl(), "f", 0, {16, 18}, {}, {}},
      {FaceImgsOfChat(), "a01", 0, {16, 16}, {}, {}},
      {FaceImgsOfChat(), "a24", 23, {20, 16}, {}, {}},
      {FaceImgs(), "a05", 4, {16, 16}, {}, {}},
      {FaceImgs(), "a24", 23, {16, 16}, {}, {}},
      {ChatImg(), "mucsplitter", 18, {16, 1}, {}, {}},
      {ChatImg(), "face2", 10, {20, 20}, {}, {19, 19}},
      {ConfigRes(), "label_image", 8, {10, 1}, {}, {}},
      {ApplicationRes(), "hsv_panel", 5, {8, 7}, {3, 2}, {}},
      {FeedBgImgs(), "f6", 7, {180, 156}, {}, {}},
      {FeedBgImgs(), "f1", 1, {166, 156}, {}, {}},
      {PicFrameImgsOfPictureCtrls(), "pic1", 1, {26, 53}, {12, 43}, {4, 4}},
      {SkinDefault(), "add_skin_btn1", 0, {89, 21}, {}, {}},
      {SkinDefault(), "wrestore4", 660, {20, 21}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.list.class_name()) + "/" + c.name);
    // Find answers -1 for an unknown name, so a miss ends the test before c.index is used on the
    // wrong picture.
    ASSERT_EQ(c.list.Find(c.name), c.index);
    EXPECT_EQ(c.list.Item(c.index).hot_spot, c.hot_spot);
    EXPECT_EQ(c.list.Item(c.index).second_spot, c.second_spot);
    const QImage image = c.list.Get(c.name);
    EXPECT_EQ(image.size(), c.size);
    bool drawn = false;  // every one of these has its drawn picture
    // The right size alone proves little, as a damaged pack entry gives a transparent picture of
    // its listed size. The first pixel with any alpha ends both loops.
    for (int y = 0; y < image.height() && !drawn; ++y) {
      for (int x = 0; x < image.width() && !drawn; ++x) drawn = qAlpha(image.pixel(x, y)) != 0;
    }
    EXPECT_TRUE(drawn);
  }
}

TEST(ImageLists, ListsOfOneClassNameNeverMix) {
  EXPECT_EQ(FaceImgsOfChat().Find("f"), -1);
  EXPECT_EQ(FaceImgsOfStatusCtrl().Find("a01"), -1);
  EXPECT_EQ(PicFrameImgsOfImageCtrls().Find("pic0"), -1);
  EXPECT_TRUE(FaceImgsOfChat().Get("f").isNull());
}

// Rich text reaches a list by its class name: the unique names, and of the FaceImgs lists the
// picker's emoticons, which texts with emoticon codes show.
TEST(ImageLists, RegisterUniqueClassNamesAndTheEmoticonsForRichText) {
  RegisterImageLists();
  EXPECT_FALSE(DrawsPlaceholder("FeedBgImgs:f0"));
  EXPECT_FALSE(DrawsPlaceholder("SkinDefault:book"));
  EXPECT_FALSE(DrawsPlaceholder("FaceImgs:a01"));
  // Two FaceImgs lists have an a24, so this shows that one of them is registered, but not which.
  EXPECT_FALSE(DrawsPlaceholder("FaceImgs:a24"));
  // Two lists carry the name VipImages, so the name stays unregistered and the placeholder
  // appears.
  EXPECT_TRUE(DrawsPlaceholder("VipImages:vip_big_gray"));
}

}  // namespace
}  // namespace appdata
