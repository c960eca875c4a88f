/*
 * Drives the typed readers of a skin data loader over small in-memory texts, checking what each
 * value type accepts, refuses and leaves untouched. Single values go through ReadText, which wraps
 * a text as one node and also checks that a refused read keeps its target. Cases that need several
 * nodes, references or files build a MemoryLoader of their own or use the image fixture, which
 * adds in-memory files. Colour and image results also depend on a colourise hook held outside the
 * loader, so a TestColorizer must be alive during the reads it is meant to affect.
 */
#include "skin/colorize_hook.h"
#include "skin/data_loader.h"
#include "skin_test_support.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using skin::Logc;
using skin_test::MemoryLoader;
using Align = ui::PosAxis::Align;

const QColor kHue(1, 2, 3);  // what the test colouriser turns every colour into

// Installs a colouriser that makes every colour kHue and every image a blue one, for the
// life of the object.
class TestColorizer {
 public:
  // The functions are stored outside this object, so two of these must not overlap: the first one
  // destroyed would strip the hook from the other.
  TestColorizer() {
    skin::GetColorizeFunctions().color = [](const QColor&) { return kHue; };
    skin::GetColorizeFunctions().image = [](const QImage& image) {
      // QImage shares its pixels between copies until one is written. Filling the copy detaches
      // it, so the image passed in keeps its own pixels, and the result keeps its size.
      QImage blue = image;
      blue.fill(Qt::blue);
      return blue;
    };
  }
  // Clears both functions at once, so that later tests in the same process read plain colours. It
  // does not bring back a hook that was installed earlier.
  ~TestColorizer() { skin::GetColorizeFunctions() = {}; }
};

// Reads `text` as the node "k" with the reader of T; nullopt when it does not read.
template <class T>
std::optional<T> ReadText(const std::string& text, T start = T{}) {
  // The text goes in as it stands, so a case that needs quoting brings its own quotes, as "\"
  // 18\"" does to keep its leading space.
  MemoryLoader loader("k " + text + "\n");
  T value = start;
  if (!loader.Parse("k", value)) {
    // Non-fatal, because the ASSERT macros only work in functions returning void. A stray write
    // shows only if it differs from `start`, so a start unlike the type's default, such as
    // QColor(9, 9, 9), makes the check sharper.
    EXPECT_EQ(value, start) << "a failed read changed its target";
    return std::nullopt;
  }
  return value;
}

TEST(DataLoaderValues, ReadsFlagsNumbersBytesAndDirectionsExactly) {
  EXPECT_EQ(ReadText<bool>("true"), true);
  EXPECT_EQ(ReadText<bool>("false"), false);
  // Matching is by exact case. The optional tells a refusal from a value that was read as false.
  EXPECT_EQ(ReadText<bool>("True"), std::nullopt);
  EXPECT_EQ(ReadText<bool>("\"\""), std::nullopt);

  EXPECT_EQ(ReadText<int>("18"), 18);
  EXPECT_EQ(ReadText<int>("-3"), -3);
  EXPECT_EQ(ReadText<int>("+5"), 5);
  EXPECT_EQ(ReadText<int>("+-5"), std::nullopt);  // one sign only
  EXPECT_EQ(ReadText<int>("-+5"), std::nullopt);
  EXPECT_EQ(ReadText<int>("+"), std::nullopt);
  // Quoted blanks belong to the value, and a number is not trimmed: a blank at either end refuses
  // the whole text.
  EXPECT_EQ(ReadText<int>("\" 18\""), std::nullopt);
  EXPECT_EQ(ReadText<int>("\"18 \""), std::nullopt);
  EXPECT_EQ(ReadText<int>("18px"), std::nullopt);
  // Beyond 2147483647, the largest 32-bit int, so it has to be refused rather than wrapped or
  // clamped.
  EXPECT_EQ(ReadText<int>("99999999999"), std::nullopt);

  // A byte is read as the code of one character, so "A" gives 65, while "12" is two characters and
  // is not taken as the number 12.
  EXPECT_EQ(ReadText<unsigned char>("A"), 65);
  EXPECT_EQ(ReadText<unsigned char>("12"), std::nullopt);

  EXPECT_EQ(ReadText<skin::LayoutDirection>("left"), skin::LayoutDirection::kLeft);
  EXPECT_EQ(ReadText<skin::LayoutDirection>("bottom"), skin::LayoutDirection::kBottom);
  EXPECT_EQ(ReadText<skin::LayoutDirection>("Top"), std::nullopt);
}

TEST(DataLoaderValues, ReadsNumberListsWithFreeSeparators) {
  EXPECT_EQ(ReadText<QSize>("[16,16]"), QSize(16, 16));
  // Text before the numbers is passed over and surplus numbers are dropped: "1 2 3" gives (1, 2).
  // Too few numbers refuse the read, as "[7]" does for a size.
  EXPECT_EQ(ReadText<QPoint>("\"left[1, 2]\""), QPoint(1, 2));
  EXPECT_EQ(ReadText<QPoint>("\"1 2 3\""), QPoint(1, 2));
  EXPECT_EQ(ReadText<QPoint>("[-,5]"), QPoint(0, 5));  // a lone "-" reads as 0
  EXPECT_EQ(ReadText<QSize>("[7]"), std::nullopt);
  QRect margin;
  // setCoords stores the four numbers as left, top, right and bottom. The QRect constructor would
  // take the last two as width and height, and 4,1,0,0 would then end at right 3.
  margin.setCoords(4, 1, 0, 0);
  EXPECT_EQ(ReadText<QRect>("[4,1][0,0]"), margin);
  EXPECT_EQ(ReadText<QRect>("[1,2,3]"), std::nullopt);
}

TEST(DataLoaderValues, ReadsTheTypeNodeForTheEmptyKey) {
  MemoryLoader loader("bool true\nSize [3,4]\nString hi\nLogPos [1,2]\n");
  bool flag = false;
  QSize size;
  QString text;
  skin::LogPos pos;
  // The node's name comes from the type of the target (bool, Size, String, LogPos), so one text
  // can serve four reads with the same empty key.
  EXPECT_TRUE(loader.Parse("", flag));
  EXPECT_TRUE(flag);
  EXPECT_TRUE(loader.Parse("", size));
  EXPECT_EQ(size, QSize(3, 4));
  EXPECT_TRUE(loader.Parse("", text));
  EXPECT_EQ(text, QStringLiteral("hi"));
  EXPECT_TRUE(loader.Parse("", pos));
  EXPECT_EQ(pos.x, (Logc{Align::kLeft, 1, 0}));
  int number = 0;
  EXPECT_FALSE(loader.Parse("", number));  // numbers have no type node
}

TEST(DataLoaderValues, ReadsLogicalCoordinates) {
  struct Case {
    const char* text;
    std::optional<Logc> expected;
  };
  // Vertical words fold onto the horizontal alignments, so one Logc serves both axes: top gives
  // kLeft, bottom kRight, middle kCenter. Numbers without a word mean kLeft. An unknown word, or
  // fewer than two numbers, refuses the text.
  const Case cases[] = {
      {"right[0,37]", Logc{Align::kRight, 0, 37}},
      {"top[0,24]", Logc{Align::kLeft, 0, 24}},
      {"bottom[3,4]", Logc{Align::kRight, 3, 4}},
      {"size[4,4]", Logc{Align::kSize, 4, 4}},
      {"center[-2,10]", Logc{Align::kCenter, -2, 10}},
      {"middle[1,1]", Logc{Align::kCenter, 1, 1}},
      {"[5,6]", Logc{Align::kLeft, 5, 6}},
      {"right", std::nullopt},
      {"right[1]", std::nullopt},
      {"x[1,2]", std::nullopt},
  };
  for (const Case& c : cases) {
    // Adds the case's text to any failure below, including one raised inside ReadText.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReadText<Logc>(c.text, skin::kEmptyLogc), c.expected);
  }
}

TEST(DataLoaderValues, ReadsLogicalPositionsFromChildrenOrNumbers) {
  MemoryLoader loader(
      "rect [10,20,30,40]\npoint [10,20]\nhalf\n{\n    x right[1,2]\n}\n"
      "ref @half\nnone text\n");
  skin::LogPos pos;
  // Four numbers are dealt out by axis: the first and third make x, the second and fourth make y.
  // Two numbers leave the last field of each axis at 0.
  ASSERT_TRUE(loader.Parse("rect", pos));
  EXPECT_EQ(pos.x, (Logc{Align::kLeft, 10, 30}));
  EXPECT_EQ(pos.y, (Logc{Align::kLeft, 20, 40}));
  ASSERT_TRUE(loader.Parse("point", pos));
  EXPECT_EQ(pos.x, (Logc{Align::kLeft, 10, 0}));
  EXPECT_EQ(pos.y, (Logc{Align::kLeft, 20, 0}));
  // `pos` still holds the point read above. That is what lets the 20 in y show that a node with
  // only an x child leaves y alone.
  ASSERT_TRUE(loader.Parse("half", pos));
  EXPECT_EQ(pos.x, (Logc{Align::kRight, 1, 2}));
  EXPECT_EQ(pos.y, (Logc{Align::kLeft, 20, 0}));  // the other half keeps its value
  // A fresh target, so its x can only have come through the reference to "half".
  skin::LogPos referred;
  ASSERT_TRUE(loader.Parse("ref", referred));
  EXPECT_EQ(referred.x, (Logc{Align::kRight, 1, 2}));
  EXPECT_FALSE(loader.Parse("none", referred));
}

TEST(DataLoaderValues, ReadsColoursAndColorisesOnlyPlainTexts) {
  TestColorizer colorizer;
  const QColor white(255, 255, 255);
  struct Case {
    const char* text;
    std::optional<QColor> expected;
  };
  // A leading "@" keeps the colour as written, in either letter case, and a second "@" changes
  // nothing. Without it the colour goes through the hook and comes back as kHue. Apart from a lone
  // "#", exactly six hex digits are needed.
  const Case cases[] = {
      {"\"#\"", QColor()},  // the null colour
      {"\"#ABCDEF\"", kHue},
      {"@#abcdef", QColor(0xab, 0xcd, 0xef)},
      {"@#ABCDEF", QColor(0xab, 0xcd, 0xef)},
      {"@@#ffffff", white},
      {"\"#12345\"", std::nullopt},
      {"\"#1234567\"", std::nullopt},
      {"\"#gggggg\"", std::nullopt},
      {"white", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Since the start is not the null colour, the "#" case shows that the null colour is really
    // written, not merely left over.
    EXPECT_EQ(ReadText<QColor>(c.text, QColor(9, 9, 9)), c.expected);
  }

  // "normal" and "plain" hold the same text, so only the "-nocolorize" node beside "normal" can
  // explain their different results.
  MemoryLoader loader("normal \"#3b5888\"\nnormal-nocolorize true\nplain \"#3b5888\"\n");
  EXPECT_EQ(loader.Get<QColor>("normal", QColor()), QColor(0x3b, 0x58, 0x88));
  EXPECT_EQ(loader.Get<QColor>("plain", QColor()), kHue);
  EXPECT_EQ(loader.Get<QColor>("#ff0000", QColor()), kHue);  // a colour written as the key
  // The flag's name is built from the key even when the key is itself the colour text.
  MemoryLoader flagged("\"#ff0000-nocolorize\" true\n");
  EXPECT_EQ(flagged.Get<QColor>("#ff0000", QColor()), QColor(255, 0, 0));
}

TEST(DataLoaderValues, SizesSolidImagesFromTheirNumbers) {
  struct Case {
    const char* text;
    QSize size;
    QPoint hot;
    QPoint second;
  };
  // With numbers a, b, c, d the size is (a + c + 2, b + d + 2), the hot spot (a, b) and the second
  // spot (a + 1, b + 1): [5,8,8,40] gives 15 x 50 and (6, 9). With two numbers the first pair
  // counts for both sides, so [2,3] gives 6 x 8, and the second spot stays (0, 0). A single number
  // is ignored, leaving 2 x 2.
  const Case cases[] = {
      {"#FF000000", QSize(2, 2), QPoint(0, 0), QPoint(0, 0)},
      {"#FF000000[2,3]", QSize(6, 8), QPoint(2, 3), QPoint(0, 0)},
      {"#FF000000[2,3,4,5]", QSize(8, 10), QPoint(2, 3), QPoint(3, 4)},
      {"#00000000[5,8,8,40]", QSize(15, 50), QPoint(5, 8), QPoint(6, 9)},
      {"#FF000000[2]", QSize(2, 2), QPoint(0, 0), QPoint(0, 0)},
  };
  TestColorizer colorizer;  // solid images never follow it
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto image = ReadText<ui::SpotImage>(std::string("\"") + c.text + "\"");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->image.size(), c.size);
    EXPECT_EQ(image->hot_spot, c.hot);
    EXPECT_EQ(image->second_spot, c.second);
    EXPECT_EQ(image->image.format(), QImage::Format_ARGB32_Premultiplied);
  }
  const auto black = ReadText<ui::SpotImage>("\"#FF000000\"");
  // The colouriser is still installed, so an image passed through it would be blue here instead of
  // opaque black.
  EXPECT_EQ(black->image.pixel(1, 1), 0xFF000000u);
}

TEST(DataLoaderValues, RefusesMalformedAndHugeSolidImages) {
  // Within each side's bound, the pixels are bounded too: 2048 x 2048 is the largest square.
  const char* const kRefused[] = {"\"#FF00000\"",
                                  "\"#FF0000000\"",
                                  "\"#FF000000[100000,1]\"",
                                  "\"#FF000000[2147483647,2147483647]\"",
                                  "\"#FF000000[4000,4000]\"",
                                  "\"#FF000000[1024,1023]\""};
  // The first two texts have seven and nine hex digits where eight are needed. By the size rule,
  // [1024,1023] asks for 2050 x 2048, just over the pixel bound, and the 2147483647 pair would
  // overflow an int sum.
  for (const char* text : kRefused) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ReadText<ui::SpotImage>(text), std::nullopt);
  }
  // 1023 + 1023 + 2 is 2048 on each side, exactly on the bound.
  const std::optional<ui::SpotImage> largest = ReadText<ui::SpotImage>("\"#FF000000[1023,1023]\"");
  ASSERT_TRUE(largest);
  EXPECT_EQ(largest->image.size(), QSize(2048, 2048));
}

// Holds one node for each way a text can lead to an image: a file name, a file exempted from the
// hook, spots, another key, a circle, and files that are broken or absent.
class DataLoaderImages : public testing::Test {
 protected:
  void SetUp() override {
    loader.Load(
        "plain btn.png\nplain-nocolorize false\nkept btn.png\nkept-nocolorize true\n"
        "fixed @btn.png\nspots btn.png[1,2]\nboth \"@btn.png[1,2][3,4]\"\n"
        "indirect other\nother \"#FF000000\"\nself self\nloopa loopb\nloopb loopa\n"
        "broken bad.png\nmissing @none.png\n");
    // Files are looked up when an image is read, so they can be added after Load. The opaque red
    // differs from the hook's blue, and 3 x 4 from the 2 x 2 of a plain solid image.
    loader.files["btn.png"] = skin_test::PngBytes(3, 4, 0xFFFF0000);
    loader.files["bad.png"] = "not an image";
  }
  const ui::SpotImage& Image(const std::string& key) {
    return loader.Get<ui::SpotImage>(key, ui::SpotImage());
  }
  MemoryLoader loader;
};

TEST_F(DataLoaderImages, ReadsFileImagesOnceAndColorisesUnlessFixedOrFlagged) {
  TestColorizer colorizer;
  EXPECT_EQ(Image("plain").image.pixel(0, 0), QColor(Qt::blue).rgba());
  // "plain" was turned blue first, from the same file. Red here shows that colouring did not
  // overwrite the shared decoding.
  EXPECT_EQ(Image("kept").image.pixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(Image("fixed").image.pixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(Image("fixed").image.size(), QSize(3, 4));
  EXPECT_EQ(loader.reads, 1);  // one decoding shared by every key naming the file
}

TEST_F(DataLoaderImages, TakesSpotsFromTheText) {
  EXPECT_EQ(Image("spots").hot_spot, QPoint(1, 2));
  // The bracketed numbers are not part of the file name and do not affect the size, unlike in a
  // solid image.
  EXPECT_EQ(Image("spots").image.size(), QSize(3, 4));
  EXPECT_EQ(Image("both").hot_spot, QPoint(1, 2));
  // For a file the second pair is the second spot itself, not a value worked out from the first
  // pair.
  EXPECT_EQ(Image("both").second_spot, QPoint(3, 4));
}

TEST_F(DataLoaderImages, ReadsATextNamingNoFileAsAKeyAndEndsCircles) {
  EXPECT_EQ(Image("indirect").image.size(), QSize(2, 2));
  ui::SpotImage image;
  // Each circle has to end in a failed read instead of endless recursion, whether a key names
  // itself or two keys name each other.
  EXPECT_FALSE(loader.Parse("self", image));
  EXPECT_FALSE(loader.Parse("loopa", image));
  EXPECT_FALSE(loader.Parse("broken", image));
  EXPECT_FALSE(loader.Parse("missing", image));
  // The same target went through all four failed reads, so its being empty shows that none of them
  // wrote to it.
  EXPECT_TRUE(image.IsEmpty());
}

TEST(DataLoaderValues, EndsAReferenceBackToAFileImageBeingReRead) {
  // "@x.png" -> prefix "@x" -> "Y.png" -> "@x.png" again, also once the entry is stale.
  MemoryLoader loader("\"@x\" @Y\nY\n{\n    png @x.png\n}\n");
  EXPECT_TRUE(loader.Get<ui::SpotImage>("@x.png", ui::SpotImage()).IsEmpty());
  // Sends the existing entry through a second read, which the circle then reaches again from
  // inside.
  loader.MarkAllStale();
  EXPECT_TRUE(loader.Get<ui::SpotImage>("@x.png", ui::SpotImage()).IsEmpty());
}

TEST(DataLoaderLooks, ReadsColourImageNullAndComposedLooks) {
  MemoryLoader loader(
      "colour \"#ffffff\"\nsolid \"#00000000[5,8,8,40]\"\nnothing null\n"
      "with \"#ffffff\"\n{\n    with \"#FF000000\"\n}\nbad text\n");
  const ui::Look colour = loader.Get<ui::Look>("colour", ui::Look());
  ASSERT_NE(colour.color(), nullptr);
  EXPECT_EQ(*colour.color(), QColor(255, 255, 255));
  const ui::Look solid = loader.Get<ui::Look>("solid", ui::Look());
  ASSERT_NE(solid.image(), nullptr);
  EXPECT_EQ(solid.image()->image.size(), QSize(15, 50));

  // Starts as a real colour, because "null" is a successful read that clears the look, not a
  // refusal that keeps it.
  ui::Look look(QColor(1, 1, 1));
  EXPECT_TRUE(loader.Parse("nothing", look));
  EXPECT_TRUE(look.IsNull());

  // The node's own text gives the base, and the child of the same name gives the image laid over
  // it.
  const ui::Look with = loader.Get<ui::Look>("with", ui::Look());
  ASSERT_NE(with.composed(), nullptr);
  EXPECT_EQ(*with.composed()->base, ui::Look(QColor(255, 255, 255)));
  EXPECT_EQ(with.composed()->over.image.size(), QSize(2, 2));

  // This colour occurs nowhere in the loader, so finding it afterwards shows that both refused
  // reads left the look alone.
  ui::Look untouched(QColor(7, 7, 7));
  EXPECT_FALSE(loader.Parse("bad", untouched));
  EXPECT_FALSE(loader.Parse("", untouched));
  EXPECT_EQ(untouched, ui::Look(QColor(7, 7, 7)));
}

}  // namespace
