/*
 * Checks how an update manifest in XML is parsed into a list of updates with their patches and a
 * separate record for the updater program. One test reads a complete manifest field by field; the
 * other appends one faulty element at a time to a good update and expects the parse to fail while
 * the good update stays in the output.
 */
#include "update/manifest.h"

#include <gtest/gtest.h>

namespace update {
namespace {

// The detail texts are escaped twice. The XML parser turns &amp;lt; into &lt;, and a second
// decoding turns that into <; the same two steps bring &amp;amp; in the URL down to a single &.
constexpr const char* kManifest = R"(<?xml version="1.0"?>
<updates sha1_hash="root-hash">
  <program><patch url="https://u.example/zarn-update" size="10" sha1_hash="abc"/></program>
  <update type="major" name="Zarn 1.128" version="1.128" utime="1700000000"
          detail="a &amp;lt;b&amp;gt; &amp;quot;c&amp;quot;" detail_url="https://x.example/?a=1&amp;amp;b=2">
    <patches>
      <patch type="partial" url="https://u.example/p.mar" size="5"/>
      <patch type="complete" url="https://u.example/c.mar" size="4096" sha1_hash="DEAD" sha256="beef"/>
    </patches>
  </update>
</updates>)";

TEST(Manifest, ReadsRecordsAndDecodesEntitiesOnceMore) {
  std::vector<Update> updates;
  UpdateProgram program;
  ASSERT_TRUE(ParseUpdateManifest(kManifest, updates, program));
  EXPECT_EQ(program.url, "https://u.example/zarn-update");
  EXPECT_EQ(program.size, 10u);
  ASSERT_EQ(updates.size(), 1u);
  const Update& update = updates[0];
  EXPECT_EQ(update.type, "major");
  EXPECT_EQ(update.version, "1.128");
  EXPECT_EQ(update.utime, "1700000000");
  EXPECT_EQ(update.detail, "a <b> \"c\"");
  EXPECT_EQ(update.detail_url, "https://x.example/?a=1&b=2");
  // The hash comes from the enclosing updates element, not from an attribute of the update itself.
  EXPECT_EQ(update.hash, "root-hash");
  ASSERT_EQ(update.patches.size(), 2u);
  EXPECT_EQ(update.patches[0].sha1_hash, "");  // optional
  const UpdatePatch complete = update.FindPatch("complete");
  EXPECT_EQ(complete.url, "https://u.example/c.mar");
  EXPECT_EQ(complete.size, 4096u);
  EXPECT_EQ(complete.sha1_hash, "DEAD");
  EXPECT_EQ(complete.sha256, "beef");
  // Looking up a type that is not listed gives an empty patch with size 0 instead of an error, so
  // callers have to check what they got.
  EXPECT_EQ(update.FindPatch("delta").size, 0u);
  EXPECT_EQ(update.FindPatch("delta").url, "");
}

TEST(Manifest, FaultsFailTheParseAndKeepWhatCameBefore) {
  const std::string good_update =
      R"(<update type="major" name="n" version="1.128" utime="1" detail="d" detail_url="u">)"
      R"(<patches><patch type="complete" url="c" size="1"/></patches></update>)";
  struct Case {
    const char* what;
    std::string body;
  };
  // Sizes must be plain unsigned 32-bit numbers: -1 fails, and so does 4294967296, which is 2^32
  // and one more than the largest value that fits. &amp;nbsp; is well-formed XML and fails only in
  // the second decoding, as an unknown entity. The program's hash is required, although a patch
  // may go without one.
  const Case cases[] = {
      {"not XML", "<updates><update"},
      {"no size",
       R"(<update type="major" name="n" version="1" utime="1" detail="d" detail_url="u">)"
       R"(<patches><patch type="complete" url="c"/></patches></update>)"},
      {"size not a number", R"(<update type="major" name="n" version="1" utime="1" detail="d" )"
                            R"(detail_url="u"><patches><patch type="c" url="c" size="-1"/>)"
                            R"(</patches></update>)"},
      {"size beyond 32 bits", R"(<update type="major" name="n" version="1" utime="1" detail="d" )"
                              R"(detail_url="u"><patches><patch type="c" url="c" )"
                              R"(size="4294967296"/></patches></update>)"},
      {"unknown entity", R"(<update type="major" name="n" version="1" utime="1" )"
                         R"(detail="&amp;nbsp;" detail_url="u"><patches/></update>)"},
      {"no patches", R"(<update type="major" name="n" version="1" utime="1" detail="d" )"
                     R"(detail_url="u"/>)"},
      {"program without hash", R"(<program><patch url="u" size="1"/></program>)"},
  };
  for (const Case& c : cases) {
    std::vector<Update> updates;
    UpdateProgram program;
    // The broken XML stands alone as the whole text; every other body follows the good update, so
    // the fault is met only after one update has been read.
    const std::string text = std::string(c.what) == "not XML"
                                 ? c.body
                                 : "<updates>" + good_update + c.body + "</updates>";
    EXPECT_FALSE(ParseUpdateManifest(text, updates, program)) << c.what;
    if (std::string(c.what) != "not XML") {
      // A failed parse does not clear the output, so only the return value tells a complete
      // manifest from a partial one.
      EXPECT_EQ(updates.size(), 1u) << c.what;
    }
  }
}

}  // namespace
}  // namespace update
