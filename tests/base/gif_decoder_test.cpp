/*
 * Tests the GIF decoder against two kinds of reference. Checked-in files and images made by
 * ImageMagick are decoded by giflib as well and compared field by field, while small streams from
 * GifBuilder have their pixels written out by hand. The remaining tests cover refused files,
 * reopening, and files cut or damaged at many positions. Files go through a temporary directory
 * because the decoder opens paths. Frames are usually fetched for more than one round, since the
 * decoder has to start again after the last image.
 */
#include "base/gif_decoder.h"

#include "gif_builder.h"
#include "support/child_process.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using gif_test::GifBuilder;
using testing_support::TempDir;

// DGifCloseFile takes an error pointer as a second argument, so it cannot be the deleter by
// itself. unique_ptr does not call this for a null handle, as after a failed open.
struct GiflibClose {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};
using GiflibFile = std::unique_ptr<GifFileType, GiflibClose>;

// Rows of an interlaced image in display order: the stream holds them pass by pass.
std::vector<uint8_t> Deinterlace(const uint8_t* stream_rows, int width, int height) {
  std::vector<uint8_t> display(static_cast<size_t>(width) * height);
  // The four passes take every 8th row from 0, every 8th from 4, every 4th from 2 and every 2nd
  // from 1. With a height of 5 the stream's rows belong at display rows 0, 4, 2, 1, 3.
  static constexpr int kStart[] = {0, 4, 2, 1};
  static constexpr int kStep[] = {8, 8, 4, 2};
  int row = 0;
  for (int pass = 0; pass < 4; ++pass) {
    // row counts through the stream and runs on from pass to pass; only y starts anew.
    for (int y = kStart[pass]; y < height; y += kStep[pass], ++row) {
      std::memcpy(&display[static_cast<size_t>(y) * width],
                  stream_rows + static_cast<size_t>(row) * width, width);
    }
  }
  return display;
}

// Decodes `path` with our decoder and with giflib and compares every frame, twice round.
void ExpectSameAsGiflib(const std::filesystem::path& path) {
  SCOPED_TRACE(path.filename().string());
  int error = 0;
  GiflibFile reference(DGifOpenFileName(path.c_str(), &error));
  ASSERT_TRUE(reference);
  // DGifSlurp reads the whole file, which fills ImageCount and SavedImages for the comparison
  // below.
  ASSERT_EQ(DGifSlurp(reference.get()), GIF_OK);

  jwbase::GifDecoder decoder;
  ASSERT_TRUE(decoder.Open(path.string()));
  // Has to match before going on, because the loop below uses giflib's count to ask our decoder
  // for frames.
  ASSERT_EQ(decoder.GetFrameCount(), reference->ImageCount);
  EXPECT_EQ(decoder.screen_width(), reference->SWidth);
  EXPECT_EQ(decoder.screen_height(), reference->SHeight);
  EXPECT_EQ(decoder.background_color_index(), reference->SBackGroundColor);
  if (reference->SColorMap != nullptr) {
    ASSERT_NE(decoder.global_color_table(), nullptr);
    // Asserted first so that memcmp, at three bytes per colour, stays inside both tables.
    ASSERT_EQ(decoder.global_color_table_size(), reference->SColorMap->ColorCount);
    EXPECT_EQ(std::memcmp(decoder.global_color_table(), reference->SColorMap->Colors,
                          decoder.global_color_table_size() * 3),
              0);
  } else {
    EXPECT_EQ(decoder.global_color_table(), nullptr);
  }
  // The second pass asks for frame 0 after the last one, so it shows whether the decoder rewinds
  // without carrying over state.
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < reference->ImageCount; ++i) {
      SCOPED_TRACE("frame " + std::to_string(i) + ", pass " + std::to_string(pass));
      const SavedImage& expected = reference->SavedImages[i];
      const GifImageDesc& desc = expected.ImageDesc;
      const jwbase::GifFrame* frame = decoder.GetFrame(i);
      ASSERT_NE(frame, nullptr);
      EXPECT_EQ(frame->left, desc.Left);
      EXPECT_EQ(frame->top, desc.Top);
      // The sizes must agree before the pixels are read: the buffer length below is computed from
      // giflib's dimensions.
      ASSERT_EQ(frame->width, desc.Width);
      ASSERT_EQ(frame->height, desc.Height);
      EXPECT_EQ(frame->interlace_flag != 0, desc.Interlace);
      ASSERT_EQ(frame->local_color_table_flag != 0, desc.ColorMap != nullptr);
      if (desc.ColorMap != nullptr) {
        ASSERT_EQ(frame->local_color_table_size, desc.ColorMap->ColorCount);
        EXPECT_EQ(std::memcmp(frame->local_color_table.get(), desc.ColorMap->Colors,
                              frame->local_color_table_size * 3),
                  0);
      }
      const size_t size = static_cast<size_t>(desc.Width) * desc.Height;
      // giflib hands out display order; ours keeps the stream's order of rows.
      const std::vector<uint8_t> ours =
          desc.Interlace ? Deinterlace(frame->pixels.get(), desc.Width, desc.Height)
                         : std::vector<uint8_t>(frame->pixels.get(), frame->pixels.get() + size);
      EXPECT_EQ(std::memcmp(ours.data(), expected.RasterBits, size), 0);

      GraphicsControlBlock gcb{};
      // A frame has a graphic control only if giflib can convert one and the image's own extension
      // list holds a block with that label.
      const bool has_gcb =
          DGifSavedExtensionToGCB(reference.get(), i, &gcb) == GIF_OK &&
          std::any_of(expected.ExtensionBlocks,
                      expected.ExtensionBlocks + expected.ExtensionBlockCount,
                      [](const ExtensionBlock& b) { return b.Function == GRAPHICS_EXT_FUNC_CODE; });
      EXPECT_EQ(frame->graphic_control_present != 0, has_gcb);
      if (has_gcb) {
        EXPECT_EQ(frame->disposal_method, gcb.DisposalMode);
        EXPECT_EQ(frame->delay, gcb.DelayTime);
        EXPECT_EQ(frame->transparency_flag != 0, gcb.TransparentColor != NO_TRANSPARENT_COLOR);
        // giflib marks the absence of transparency with a special index instead of a flag, so the
        // index is compared only when there is one.
        if (gcb.TransparentColor != NO_TRANSPARENT_COLOR) {
          EXPECT_EQ(frame->transparent_index, gcb.TransparentColor);
        }
      }
    }
  }
}

std::filesystem::path WriteGif(const TempDir& dir, const std::string& name,
                               const std::string& bytes) {
  const auto path = dir / name;
  testing_support::WriteFileBytes(path, bytes);
  return path;
}

TEST(GifDecoder, DecodesTheCheckedInFilesFrameByFrameAsGiflibDoes) {
  for (const char* name :
       {"interlaced.gif", "transparent.gif", "animated_disposal.gif", "deferred_clear.gif"}) {
    ExpectSameAsGiflib(testing_support::FixturePath(std::string("base/gif/") + name));
  }
}

TEST(GifDecoder, DecodesImagesMadeByImageMagickAsGiflibDoes) {
  const auto convert = testing_support::FindProgram("convert");
  // A missing tool fails the test instead of skipping it, so the comparison cannot silently drop
  // out.
  ASSERT_FALSE(convert.empty()) << "ImageMagick's convert is not installed (./x setup installs it)";
  TempDir dir;
  // Each recipe holds convert's arguments with the output name last. The seeds make the random
  // plasma images repeatable.
  const std::vector<std::vector<std::string>> recipes = {
      {"-seed", "5", "-size", "211x157", "plasma:fractal", "plain.gif"},
      {"-seed", "6", "-size", "97x61", "plasma:fractal", "-interlace", "GIF", "interlaced.gif"},
      {"-seed", "7", "-delay", "4", "-size", "64x48", "plasma:fractal", "-size", "64x48",
       "gradient:white-black", "-page", "+10+4", "-size", "17x9", "xc:red", "-loop", "0",
       "anim.gif"},
      {"-size", "300x8", "gradient:blue-yellow", "-colors", "2", "two.gif"},
  };
  for (const auto& recipe : recipes) {
    std::vector<std::string> argv = {convert.string()};
    // Stops before the last element, which is added afterwards as a path in the temporary
    // directory.
    for (size_t i = 0; i + 1 < recipe.size(); ++i) {
      argv.push_back(recipe[i]);
    }
    argv.push_back((dir / recipe.back()).string());
    testing_support::ChildProcess child({.argv = argv});
    // The output is read only after convert has exited, since a file still being written could
    // look truncated.
    ASSERT_TRUE(
        testing_support::WaitUntil([&] { return !child.Running(); }, std::chrono::seconds(30)));
    ExpectSameAsGiflib(dir / recipe.back());
  }
}

TEST(GifDecoder, KeepsDecodingWhenTheTableFillsWithoutAClearCode) {
  jwbase::GifDecoder decoder;
  ASSERT_TRUE(decoder.Open(testing_support::FixturePath("base/gif/deferred_clear.gif").string()));
  const jwbase::GifFrame* frame = decoder.GetFrame(0);
  ASSERT_NE(frame, nullptr);
  // The expected pixels follow a formula, so no reference image is needed: pixel 7 is (259 + 1) %
  // 256 = 4. All 5120 are checked, to cover those decoded after the code table is full.
  for (int i = 0; i < 64 * 80; ++i) {
    ASSERT_EQ(frame->pixels[i], (i * 37 + i / 7) % 256) << "pixel " << i;
  }
}

TEST(GifDecoder, HandsOutTheSingleImageAgainOnEveryCall) {
  TempDir dir;
  // With a minimum code size of 2, code 4 clears the table and 5 ends the data, so 1, 2, 3 are the
  // pixels themselves.
  const auto path =
      WriteGif(dir, "one.gif", GifBuilder(3, 1, 2, "87a").Image(3, 1, 2, {4, 1, 2, 3, 5}).Finish());
  jwbase::GifDecoder decoder;
  ASSERT_TRUE(decoder.Open(path.string()));
  EXPECT_STREQ(decoder.version(), "87a");
  EXPECT_EQ(decoder.GetFrameCount(), 1);
  // Calls 1 and 2 go past the frame count of 1 and must still return the image.
  for (int call = 0; call < 3; ++call) {
    const jwbase::GifFrame* frame = decoder.GetFrame(call);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(frame->pixels.get(), frame->pixels.get() + 3),
              (std::vector<uint8_t>{1, 2, 3}));
  }
}

TEST(GifDecoder, AppliesAGraphicControlToTheNextImageOnly) {
  TempDir dir;
  // The comment before the control block includes a sub-block of 255 bytes, the longest that a
  // one-byte length can describe.
  const auto path = WriteGif(dir, "two.gif",
                             GifBuilder(2, 1)
                                 .Image(2, 1, 2, {4, 0, 1, 5})
                                 .Comment({"first part", std::string(255, 'c'), "x"})
                                 .GraphicControl(/*disposal=*/2, /*transparent=*/true,
                                                 /*delay=*/10, /*index=*/5)
                                 .Image(2, 1, 2, {4, 3, 3, 5})
                                 .Finish());
  jwbase::GifDecoder decoder;
  ASSERT_TRUE(decoder.Open(path.string()));
  ASSERT_EQ(decoder.GetFrameCount(), 2);
  // In the second round the first frame follows one with a graphic control, so values left over
  // from that would show up here.
  for (int round = 0; round < 2; ++round) {
    const jwbase::GifFrame* first = decoder.GetFrame(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->graphic_control_present, 0);
    EXPECT_EQ(first->delay, 0);
    // The first frame has been checked by now, so the test does not rely on its pointer surviving
    // another GetFrame.
    const jwbase::GifFrame* second = decoder.GetFrame(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->graphic_control_present, 1);
    EXPECT_EQ(second->disposal_method, 2);
    EXPECT_EQ(second->transparency_flag, 1);
    EXPECT_EQ(second->delay, 10);
    EXPECT_EQ(second->transparent_index, 5);
    EXPECT_EQ(second->pixels[1], 3);
  }
}

TEST(GifDecoder, DecodesOrRefusesHandMadeStreams) {
  struct Case {
    const char* what;
    std::string gif;
    bool decodes;
    std::vector<uint8_t> pixels;
  };
  // Code 4 clears, 5 ends, and 6 is the first free entry. In {4, 1, 6, 5} the 1 gives one pixel; 6
  // is not in the table yet, so it stands for the previous string plus its first byte, 1 1, which
  // makes three pixels. An early end leaves the remaining pixels 0, but too many pixels, as in {4,
  // 1, 1, 1, 5} for a 2 by 1 image, refuse the frame.
  const Case cases[] = {
      {"a code equal to next repeats the previous string and its first byte",
       GifBuilder(3, 1).Image(3, 1, 2, {4, 1, 6, 5}).Finish(),
       true,
       {1, 1, 1}},
      {"a code beyond next takes the same path",
       GifBuilder(4, 1).Image(4, 1, 2, {4, 2, 6, 5}).Finish(),
       true,
       {2, 2, 2, 0}},
      {"repeated clear codes before the first code",
       GifBuilder(2, 1).Image(2, 1, 2, {4, 4, 4, 3, 0, 5}).Finish(),
       true,
       {3, 0}},
      {"missing data leaves the rest of the pixels 0",
       GifBuilder(4, 1).Image(4, 1, 2, {4, 2}).Finish(),
       true,
       {2, 0, 0, 0}},
      {"the end code right after the clear code",
       GifBuilder(2, 1).Image(2, 1, 2, {4, 5}).Finish(),
       false,
       {}},
      {"a first code above the end code",
       GifBuilder(2, 1).Image(2, 1, 2, {4, 7, 5}).Finish(),
       false,
       {}},
      {"more data than the image holds",
       GifBuilder(2, 1).Image(2, 1, 2, {4, 1, 1, 1, 5}).Finish(),
       false,
       {}},
      {"a minimum code size of 12", GifBuilder(2, 1).Image(2, 1, 12, {}).Finish(), false, {}},
      {"an unknown extension label",
       GifBuilder(2, 1)
           .Raw("\x21\x42\x01z")
           .Raw(std::string(1, '\0'))
           .Image(2, 1, 2, {4, 1, 5})
           .Finish(),
       false,
       {}},
      {"an unknown block introducer",
       GifBuilder(2, 1).Raw("\x77").Image(2, 1, 2, {4, 1, 5}).Finish(),
       false,
       {}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto path = WriteGif(dir, "case.gif", c.gif);
    jwbase::GifDecoder decoder;
    if (!decoder.Open(path.string())) {
      EXPECT_FALSE(c.decodes);  // an unknown label or block already fails the count
      continue;
    }
    const jwbase::GifFrame* frame = decoder.GetFrame(0);
    ASSERT_EQ(frame != nullptr, c.decodes);
    if (frame != nullptr) {
      EXPECT_EQ(std::vector<uint8_t>(frame->pixels.get(), frame->pixels.get() + c.pixels.size()),
                c.pixels);
    } else {
      // A frame that fails to decode does not close the decoder; only the file checks in Open or a
      // call to Close leave it closed.
      EXPECT_TRUE(decoder.is_decoder_open());
    }
  }
}

TEST(GifDecoder, RefusesFilesItCannotRead) {
  TempDir dir;
  // A valid file from which the bad ones are derived. Signature and screen descriptor take 13
  // bytes, so cutting at 10 ends inside the descriptor.
  const std::string image = GifBuilder(2, 1).Image(2, 1, 2, {4, 1, 5}).Finish();
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"version 90a", GifBuilder(2, 1, 2, "90a").Image(2, 1, 2, {4, 1, 5}).Finish()},
      {"wrong signature", "GIX" + image.substr(3)},
      {"no image", GifBuilder(2, 1).Comment({"only"}).Finish()},
      {"a header cut short", image.substr(0, 10)},
      {"an empty file", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    jwbase::GifDecoder decoder;
    EXPECT_FALSE(decoder.Open(WriteGif(dir, "bad.gif", c.bytes).string()));
    EXPECT_FALSE(decoder.is_decoder_open());
    EXPECT_EQ(decoder.GetFrame(0), nullptr);
  }
  // One decoder goes through the whole life cycle: a failed Open does not spoil it, a second Open
  // is refused while a file is open, and Close makes it usable again.
  jwbase::GifDecoder decoder;
  EXPECT_FALSE(decoder.Open((dir / "missing.gif").string()));
  ASSERT_TRUE(decoder.Open(WriteGif(dir, "good.gif", image).string()));
  EXPECT_FALSE(decoder.Open(WriteGif(dir, "good.gif", image).string()));  // already open
  decoder.Close();
  EXPECT_EQ(decoder.GetFrame(0), nullptr);
  EXPECT_TRUE(decoder.Open((dir / "good.gif").string()));
}

TEST(GifDecoder, EndsEveryTruncatedOrDamagedFileInAnErrorNeverACrash) {
  TempDir dir;
  const std::string whole = testing_support::ReadFileBytes(
      testing_support::FixturePath("base/gif/animated_disposal.gif"));
  int cut_frame_failures = 0;
  // Every length is short of the full file, so each cut loses at least the last byte.
  for (size_t length = 0; length < whole.size(); ++length) {
    jwbase::GifDecoder decoder;
    if (!decoder.Open(WriteGif(dir, "cut.gif", whole.substr(0, length)).string())) {
      continue;
    }
    bool failed = false;
    // Asks for one frame more than were counted. A cut that loses only the trailer can leave every
    // image whole, and then the failure has to come from this extra call.
    for (int i = 0; i <= decoder.GetFrameCount() && !failed; ++i) {
      failed = decoder.GetFrame(i) == nullptr;
    }
    cut_frame_failures += failed ? 1 : 0;
    EXPECT_TRUE(failed) << "a file cut at " << length << " bytes has no trailer";
  }
  // Makes sure that some cuts got past Open; otherwise the loop would have tested nothing but
  // refusals there.
  EXPECT_GT(cut_frame_failures, 0);
  // Starts behind the 13 bytes of signature and screen descriptor, so the damage falls on colours,
  // extensions and image data.
  for (size_t at = 13; at < whole.size(); at += 3) {
    std::string damaged = whole;
    // XOR with a nonzero value changes the byte whatever it was.
    damaged[at] = static_cast<char>(damaged[at] ^ 0xA5);
    jwbase::GifDecoder decoder;
    if (decoder.Open(WriteGif(dir, "damaged.gif", damaged).string())) {
      // Results are not checked, because some damage, such as a changed colour, still decodes. Two
      // rounds also take the decoder through its restart.
      for (int i = 0; i < 2 * decoder.GetFrameCount(); ++i) {
        (void)decoder.GetFrame(i);
      }
    }
  }
}

}  // namespace
