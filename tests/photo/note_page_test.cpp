// The note page: what the sanitiser keeps of a note's HTML, the players the placeholders
// become, the page around them (byte for byte), and the page file's life.
#include "photo/note_page.h"

#include "support/fixtures.h"
#include "support/temp_dir.h"

#include <boost/regex.hpp>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

namespace jwtalk {
namespace {

// The expected players, the replacement strings in WholeTextRewrite and the golden fixture repeat
// this host as literal text, so a new value here has to be carried into each of them.
constexpr char kHost[] = "https://res.example";

// Binary mode keeps the bytes as stored, which the byte-for-byte comparisons need. A file that
// cannot be opened gives an empty string rather than an error, so a missing fixture shows up as a
// mismatch against empty text.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(NotePage, TheSanitiserKeepsTextTablesLinksAndPicturesOnly) {
  struct Case {
    const char* name;
    std::string html;
    std::string kept;
  };
  // Each expected string is the whole output, so anything extra that gets through fails too.
  // Dropped elements differ in what happens to their inner text: a script, style or iframe takes
  // it along, while a form loses only its tags and leaves "in". A script or style without an end
  // tag drops everything to the end of the note. Character references count as decoded when a
  // link's scheme is judged: &#106; is "j", so that href goes as a javascript: one does.
  const Case cases[] = {
      {"text and tables", "<p>Hi <b>there</b></p><table><tr><td>1</td></tr></table>",
       "<p>Hi <b>there</b></p><table><tr><td>1</td></tr></table>"},
      {"script", "a<script>alert(1)</script>b<SCRIPT src=x></SCRIPT>c", "abc"},
      {"onerror and other attributes", "<img src=\"http://p/x.png\" onerror=\"alert(1)\" width=3>",
       "<img src=\"http://p/x.png\">"},
      {"javascript link", "<a href=\"javascript:alert(1)\">go</a>", "<a>go</a>"},
      {"hidden scheme", "<a href=\"&#106;avascript:alert(1)\">go</a>", "<a>go</a>"},
      {"file picture", "<img src='file:///etc/passwd' alt=x>", "<img alt=\"x\">"},
      {"web link", "<a href='https://w.example/?a=1&amp;b=2' target=_blank>w</a>",
       "<a href=\"https://w.example/?a=1&amp;b=2\">w</a>"},
      {"foreign iframe", "<iframe src=\"http://evil.example/\">x</iframe>y", "y"},
      {"style, object, embed", "<style>p{}</style><object><embed src=a></object>t", "t"},
      {"form, meta, link, base",
       "<form action=x><meta http-equiv=refresh><link rel=x><base "
       "href=x>in</form>",
       "in"},
      {"comments", "a<!-- <script>x</script> -->b", "ab"},
      {"a lone <", "1 < 2 <3", "1 &lt; 2 &lt;3"},
      {"quotes in values", "<img alt='say \"hi\"' class=video>",
       "<img alt=\"say &quot;hi&quot;\" class=\"video\">"},
      // A dropped element ends at its end tag in any case, or with the text.
      {"upper-case end", "a<SCRIPT>x</Script >b<STYLE>p{}</STYLE>c", "abc"},
      {"other end tags inside", "<script>a</style><p>b</script>c", "c"},
      {"name as a prefix", "<script>x</scriptx>y", "y"},
      {"script without end", "a<p>b</p><script>x</p>", "a<p>b</p>"},
      {"style without end", "a<Style>p{} </styl", "a"},
      {"kept tags lowered", "<B>x</B><IMG SRC=\"http://p/x\" ALT=y>",
       "<b>x</b><img src=\"http://p/x\" alt=\"y\">"},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the trace tells
  // which row it was.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SanitizeNoteHtml(c.html), c.kept);
  }
}

TEST(NotePage, PlaceholdersBecomePlayersOnTheResourceHost) {
  const std::string video =
      "<iframe src=\"https://res.example/showflash.html#http://v.example/1.swf\" width=\"405\" "
      "height=\"305\" frameborder=\"0\"></iframe>";
  const std::string audio =
      "<iframe src=\"https://res.example/showaudio.html#http://a.example/s.mp3\" width=\"555\" "
      "height=\"75\" frameborder=\"0\"></iframe>";
  struct Case {
    const char* name;
    std::string html;
    std::string rewritten;
  };
  const Case cases[] = {
      {"class first", "x<img class=\"video\" alt=\"see http://v.example/1.swf\" title=\"t\">y",
       "x" + video + "y"},
      {"alt first", "<img alt=\"http://v.example/1.swf\" class=\"video\">", video},
      {"audio, class first", "<img class=\"audio\" alt=\"http://a.example/s.mp3\">", audio},
      {"audio, alt first", "<img alt=\"http://a.example/s.mp3\" class=\"audio\" />", audio},
      {"src first stays", "<img src=\"http://p/x.png\" class=\"video\" alt=\"http://v/1\">",
       "<img src=\"http://p/x.png\" class=\"video\" alt=\"http://v/1\">"},
      {"no placeholders", "<p>plain <img alt=\"x\"></p>", "<p>plain <img alt=\"x\"></p>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RewriteBlogHtml(c.html, kHost), c.rewritten);
  }
  // A host with the replacement's own signs stays literal.
  EXPECT_EQ(RewriteBlogHtml("<img class=\"video\" alt=\"http://v/1\">", "http://h:8/a($1)"),
            "<iframe src=\"http://h:8/a($1)/showflash.html#http://v/1\" width=\"405\" "
            "height=\"305\" frameborder=\"0\"></iframe>");
}

// What the placeholders gave when each kind was one replacement over the whole text, video
// first: the rewrite, which tries only the picture tags that can match, must give the same.
std::string WholeTextRewrite(const std::string& html) {
  // Group 1 holds the address when class comes first, group 2 when alt does, and group 3 takes the
  // rest of the tag up to its >. No quote may stand between <img and the first of the two
  // attributes, which is why a leading src="..." prevents a match. A < is allowed there and later,
  // so a match can begin at an unclosed <img and run on into the next tag.
  const boost::regex video(
      R"re(<img[^>"]*?(?:(?:class="video"[^>]*?alt="[^>"]*?(http://[^>"]*?)")|(?:alt="[^>"]*?(http://[^>"]*?)"[^>]*?class="video"))([^>]*?>))re");
  const boost::regex audio(
      R"re(<img[^>"]*?(?:(?:class="audio"[^>]*?alt="[^>"]*?(http://[^>"]*?)")|(?:alt="[^>"]*?(http://[^>"]*?)"[^>]*?class="audio"))([^>]*?>))re");
  // The conditional (?1$1:$2) picks whichever address group took part, and it needs format_all to
  // be read as a conditional. Group 3 is not written back, so attributes after the pair, such as a
  // preview's src, disappear.
  const std::string videos = boost::regex_replace(
      html, video,
      std::string(R"f(<iframe src="https\://res.example/showflash.html#(?1$1:$2)" width="405" )f"
                  R"f(height="305" frameborder="0"></iframe>)f"),
      boost::match_default | boost::format_all);
  // This pass reads the output of the video pass, so the order affects the result. In the third
  // note of the test below, the video becomes an iframe first; the unclosed audio img then matches
  // up to the > of that iframe's opening tag, leaving one audio player followed by a stray
  // </iframe>.
  return boost::regex_replace(
      videos, audio,
      std::string(R"f(<iframe src="https\://res.example/showaudio.html#(?1$1:$2)" width="555" )f"
                  R"f(height="75" frameborder="0"></iframe>)f"),
      boost::match_default | boost::format_all);
}

TEST(NotePage, TheRewriteGivesWhatWholeTextReplacementsGave) {
  // Several notes are malformed on purpose of the pattern's edges: <imgclass="audio" still matches
  // because no blank is required after <img, whereas a tag that never reaches its > does not.
  const char* const notes[] = {
      "<p>a</p><img class=\"video\" alt=\"http://v/1.swf\"><img alt=\"http://a/s.mp3\" "
      "class=\"audio\"><img class=\"audio\" alt=\"x http://a/2\" src=\"http://p/y\" />",
      "<p>plain <img src=\"http://p/x.png\" alt=\"x\"> text</p><b>1 > 2</b>",
      // An unclosed audio placeholder swallows the video player made after it.
      "<img class=\"audio\" alt=\"http://a/1\" <img class=\"video\" alt=\"http://v/1\">",
      "<img alt=\"<img class=\"video\" alt=\"http://v/1\">\" class=\"audio\">",
      "<img class=\"video\" <img class=\"video\" alt=\"http://v/2\">",
      "<IMG class=\"video\" alt=\"http://v/1\"><img CLASS=\"audio\" alt=\"http://a/1\">",
      "<img alt=\"http://v/1\">class=\"video\"><img class=\"video\" alt=\"http://v/2\"",
      "<img class=\"video\" alt=\"http://v/a alt=\"http://v/a alt=\"http://v/a>",
      "<img class=\"video\" class=\"audio\" alt=\"http://v/both\"><imgclass=\"audio\" "
      "alt=\"http://a/1\">",
      // The local service's demo note.
      "<p>A walk</p><p><img src=\"http://127.0.0.1:8080/photo/1000101.png\" alt=\"The river\" "
      "class=\"photo\" /></p><p><img class=\"video\" alt=\"A minute http://127.0.0.1:8080/video/"
      "1000101\" src=\"http://127.0.0.1:8080/photo/1000101_small.png\" /></p><p><img alt=\"The "
      "water http://127.0.0.1:8080/res/audio/river.mp3\" class=\"audio\" src=\"http://127.0.0.1:"
      "8080/res/audio.png\" /></p><script type=\"text/javascript\">x = 1;</script><p><img "
      "src=\"http://127.0.0.1:8080/res/missing.png\" alt=\"\" onerror=\"steal()\" /></p>",
  };
  // Each note is compared raw and again after sanitising, because the two forms can match
  // differently. The patterns are case-sensitive, so <IMG class="video" ...> is passed over raw,
  // but the sanitiser lowers the names and it then becomes a player.
  for (const std::string note : notes) {
    SCOPED_TRACE(note);
    EXPECT_EQ(RewriteBlogHtml(note, kHost), WholeTextRewrite(note));
    const std::string safe = SanitizeNoteHtml(note);
    EXPECT_EQ(RewriteBlogHtml(safe, kHost), WholeTextRewrite(safe));
  }
}

TEST(NotePage, ThePageIsByteForByteTheGoldenOne) {
  const std::string note =
      "<p>Day one</p><img class=\"video\" alt=\"http://v.example/1.swf\">"
      "<img alt=\"http://a.example/s.mp3\" class=\"audio\"><script>steal()</script>"
      "<img src=\"http://p.example/x.png\" onerror=\"steal()\">";
  // The fixture depends on this exact note and on kHost as well as on the page's frame, so a
  // change to any of them means a new fixture.
  EXPECT_EQ(BuildNotePage(note, kHost),
            ReadFile(testing_support::FixturePath("photo/note_page.xhtml")));
}

TEST(NotePage, APageFileIsPrivateNamedByAGuidAndGoesWithItsObject) {
  testing_support::TempDir dir;
  // An empty path means no folder, and Write then returns no value instead of choosing a place
  // itself. The setting is shared between the free functions and NotePageFile, so the order of the
  // calls in this test matters.
  SetNotePageFolder({});
  EXPECT_FALSE(NotePageFile::Write("x").has_value()) << "no folder set";
  SetNotePageFolder(dir.path() / "notes");
  // Declared outside the block so that the path is still known after the objects owning the files
  // are gone.
  std::filesystem::path written;
  {
    std::optional<NotePageFile> file = NotePageFile::Write("<p>é</p>");
    ASSERT_TRUE(file.has_value());
    written = file->path();
    EXPECT_EQ(written.parent_path(), dir.path() / "notes");
    EXPECT_TRUE(std::regex_match(written.filename().string(), std::regex("[0-9A-F]{32}\\.html")));
    EXPECT_EQ(ReadFile(written), "<p>é</p>");
    // st_mode also carries the file type, so the mask leaves just the permission bits: read and
    // write for the owner on the file, and the owner alone on the folder.
    struct stat info {};
    ASSERT_EQ(::stat(written.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((dir.path() / "notes").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(IsNotePageUrl(file->Url()));
    // The second file is written while the first still exists, so the names must differ for both
    // to live side by side.
    std::optional<NotePageFile> other = NotePageFile::Write("2");
    ASSERT_TRUE(other.has_value());
    EXPECT_NE(other->path(), written);
  }
  EXPECT_FALSE(std::filesystem::exists(written));
  // Both files must be gone by now, not just the first. The folder itself has to remain, since
  // is_empty throws for a path that does not exist.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "notes"));
  // Only files of the folder itself are note pages.
  EXPECT_FALSE(IsNotePageUrl("file://" + (dir.path() / "other.tmp").string()));
  // This address begins with the folder's path yet resolves to its parent, so a plain prefix
  // comparison would wrongly accept it.
  EXPECT_FALSE(IsNotePageUrl("file://" + (dir.path() / "notes/../x.tmp").string()));
  EXPECT_FALSE(IsNotePageUrl("http://res.example/notes/x.tmp"));
  // Clears the shared setting, so that later tests do not inherit a folder that is removed with
  // this TempDir.
  SetNotePageFolder({});
}

}  // namespace
}  // namespace jwtalk
