/*
 * Checks how chat text is cut into faces and links, and what is built on that. The scan tests pass
 * a text through a new FaceHandle's tokenizer and compare the runs as one short string, while the
 * editor test hands whole lines to OnEditorLines and watches a recording editor being changed. The
 * face sets supply the codes to look for, with the order and the first-entry rule checked on their
 * own. The last two tests are separate from this: they cover nicknames that carry a user id and
 * the names of new rooms.
 */
#include "chat/face_tokenizer.h"

#include "chat/chat_jids.h"
#include "chat/face_handle.h"
#include "chat/face_set.h"
#include "chat_test_env.h"
#include "ui/utf16.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jwtalk {
namespace {

// "pos+len:kind" for each run (kind "-" for a plain run).
std::string Runs(const std::u16string& text, bool plain = false, bool links = true) {
  // A new handle for each call, so nothing can carry over from one scan to the next.
  FaceHandle faces;
  std::vector<FaceRun> runs;
  faces.GetTokenizer().Scan(text, 0, links, runs, plain);
  std::string out;
  for (const FaceRun& run : runs) {
    if (!out.empty()) {
      out += " ";
    }
    out += std::to_string(run.pos) + "+" + std::to_string(run.length) + ":" +
           (run.token == nullptr                  ? "-"
            : run.token->kind == FaceToken::kLink ? "link"
                                                  : "face");
  }
  return out;
}

class FaceTokenizerTest : public ::testing::Test {
 protected:
  void SetUp() override { chat_test::EnsureGuiApp(); }
};

TEST_F(FaceTokenizerTest, FindsCodesAndLinksAsTheTableSays) {
  struct Row {
    const char16_t* text;
    bool plain;
    const char* runs;
  };
  // A link runs to the next space or non-ASCII character, so it keeps the comma in "a,b" and the
  // closing bracket after "/p": 14 characters and the bracket make 15. In "B|>:(<3" the code ">:("
  // is taken whole at 2, not the ":(" inside it at 3. Plain runs appear only when asked for, and
  // an empty text gives none.
  const Row rows[] = {
      {u"a:)b", false, "1+2:face"},
      {u"ab:)", true, "0+2:- 2+2:face"},
      {u"see http://host/a,b c", false, "4+15:link"},
      {u"(http://x.org/p) ok", false, "1+15:link"},
      {u"xhttp://x.org", false, "5+2:face"},  // glued to a word: no link
      {u"go https://x.org/a b", false, "3+15:link"},
      {u"ftp://f.org mailto://m", false, "0+11:link 12+10:link"},
      {u"file://c/d", false, "0+10:link"},
      {u"http://网站", false, "0+7:link"},  // a link stops at non-ASCII text
      {u"hmm :/ ok", false, "4+2:face"},
      {u"HTTP:/ and https:/", false, ""},  // a scheme being typed is no face
      {u"lol:/", false, "3+2:face"},
      {u"B|>:(<3", false, "0+2:face 2+3:face 5+2:face"},
      {u"", true, ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Runs(row.text, row.plain), row.runs) << ui::WideToUtf8(row.text);
  }
  // With links off the address is not reported at all, and its ":/" does not turn into a face
  // either.
  EXPECT_EQ(Runs(u"http://x.org", false, /*links=*/false), "");
}

TEST_F(FaceTokenizerTest, AnAddressTypedKeyByKeyNeverGetsAFace) {
  const std::vector<std::u16string> addresses = {u"https://www.example.org/x",
                                                 u"http://example.org/"};
  for (const std::u16string& address : addresses) {
    // Each prefix is the text after one more key. The critical one is "https:/" at length 7: it
    // ends in ":/", which is a face code, and is not yet a full link.
    for (std::size_t n = 1; n <= address.size(); ++n) {
      const std::string runs = Runs(address.substr(0, n));
      EXPECT_EQ(runs.find("face"), std::string::npos) << ui::WideToUtf8(address.substr(0, n));
    }
  }
}

TEST_F(FaceTokenizerTest, TheBuiltinSetHoldsTheServiceCodesInOrder) {
  const FaceSet& set = BuiltinFaceSet();
  // An assertion, because the lines below dereference what Get returns, and Get gives null past
  // the last index, as 21 shows.
  ASSERT_EQ(set.Count(), 21);
  EXPECT_EQ(set.Get(0)->code, u":)");
  EXPECT_EQ(set.Get(0)->name, "微笑");
  EXPECT_EQ(set.Get(12)->code, u"B|");
  EXPECT_EQ(set.Get(20)->code, u"(y)");
  EXPECT_EQ(set.Get(20)->name, "-住嘴");
  EXPECT_EQ(set.Get(21), nullptr);
  EXPECT_EQ(set.Get(3)->frames.at(0).first.size(), QSize(16, 16));
}

TEST_F(FaceTokenizerTest, AFaceSetKeepsTheFirstEntryOfACode) {
  FaceSet set;
  Face first;
  first.code = u":x";
  first.name = "first";
  // Copied from the first, so the code is the same and only the name can tell which entry was
  // kept.
  Face second = first;
  second.name = "second";
  Face other;
  other.code = u":y";
  set.Add(first);
  set.Add(other);
  set.Add(second);
  EXPECT_EQ(set.Count(), 2);
  EXPECT_EQ(set.Find(u":x")->name, "first");
  EXPECT_EQ(set.Codes(), (std::vector<std::u16string>{u":x", u":y"}));
  EXPECT_EQ(set.Find(u":z"), nullptr);
}

// An editor of plain lines that writes down the replacements.
class LineEditor final : public EmoticonEditor {
 public:
  explicit LineEditor(std::vector<std::u16string> text) : lines(std::move(text)) {}
  std::u16string LineText(int line) const override { return lines.at(line); }
  void ReplaceWithObject(std::shared_ptr<ui::RichObject> object, int line, int column,
                         int length) override {
    // Two characters become one, so everything after them moves left. This is what makes the order
    // of replacements matter.
    lines[line].replace(column, length, u"\uFFF5");
    // The column is written down as it was passed, counted in the line as it stood at that moment.
    replaced.push_back(std::to_string(line) + ":" + std::to_string(column) + "+" +
                       std::to_string(length) + " " + object->data().type);
  }
  void InvalidateLine(int line) override { invalidated.push_back(line); }
  std::vector<std::u16string> lines;
  std::vector<std::string> replaced;
  std::vector<int> invalidated;
};

TEST_F(FaceTokenizerTest, EditorLinesGetTheirCodesReplacedLastFirst) {
  FaceHandle faces;
  LineEditor editor({u"a :( b :) c", u"", u"http://x.org :P"});
  faces.OnEditorLines(editor, 0, 3);
  EXPECT_EQ(editor.replaced, (std::vector<std::string>{"0:7+2 face_image", "0:2+2 face_image",
                                                       "2:13+2 face_image"}));
  EXPECT_EQ(editor.lines[0], u"a \uFFF5 b \uFFF5 c");
  EXPECT_EQ(editor.invalidated, (std::vector<int>{0, 2}));

  LineEditor typing({u":"});
  faces.OnEditorLines(typing, 0, 1);
  EXPECT_TRUE(typing.replaced.empty());
  typing.lines[0] += u")";
  faces.OnEditorLines(typing, 0, 1);
  EXPECT_EQ(typing.replaced, (std::vector<std::string>{"0:0+2 face_image"}));
  faces.OnEditorLines(typing, 0, 0);
  // Three passes leave two entries: the lone ":" was invalidated although nothing in it was
  // replaced, the finished code once more, and a pass over zero lines adds none.
  EXPECT_EQ(typing.invalidated.size(), 2u);
}

TEST(ChatNicks, MakeAndParseEachOther) {
  EXPECT_EQ(MakeNick("Ann", "1001", 0), "Ann:1001");
  // Colons in the name become "_", since the colon separates name and id. Attempt 0 is left out,
  // others follow in brackets.
  EXPECT_EQ(MakeNick("a:b:c", "7", 2), "a_b_c:7(2)");
  struct Row {
    const char* nick;
    bool parsed;
    const char* name;
    const char* uid;
    int attempt;
  };
  // Parsing does not turn "_" back into a colon. A missing closing bracket, an empty id and an
  // empty name are all accepted; a nick without a colon is not.
  const Row rows[] = {
      {"Ann:1001", true, "Ann", "1001", 0}, {"a_b:7(2)", true, "a_b", "7", 2},
      {"x:9(12", true, "x", "9", 12},       {"x:(3)", true, "x", "", 3},
      {"plain", false, "", "", 0},          {":5", true, "", "5", 0},
  };
  for (const Row& row : rows) {
    const auto parts = ParseNick(row.nick);
    ASSERT_EQ(parts.has_value(), row.parsed) << row.nick;
    if (parts) {
      EXPECT_EQ(parts->name, row.name) << row.nick;
      EXPECT_EQ(parts->uid, row.uid) << row.nick;
      EXPECT_EQ(parts->attempt, row.attempt) << row.nick;
    }
  }
  EXPECT_EQ(MakeChatJid(""), "@chat.zarn.im");
}

TEST(ChatNicks, NewRoomNamesDifferAndLieOnTheConferenceDomain) {
  // The same user and the same second, so only the part after the second "_" can make the names
  // differ.
  const std::string first = NewRoomJid("1001", 1700000000);
  const std::string second = NewRoomJid("1001", 1700000000);
  EXPECT_NE(first, second);
  // rfind from position 0 can match at the start alone, so this is a test of the prefix.
  EXPECT_EQ(first.rfind("1001_1700000000_", 0), 0u);
  EXPECT_TRUE(first.ends_with("@conference.chat.zarn.im"));
  EXPECT_TRUE(IsGroupRoomJid(net::Jid("r@group.chat.zarn.im")));
  EXPECT_FALSE(IsGroupRoomJid(net::Jid("r@conference.chat.zarn.im")));
}

}  // namespace
}  // namespace jwtalk
