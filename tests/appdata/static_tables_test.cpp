/*
 * Checks the fixed tables used for pasted QQ content and for texts found by id. Face numbers are
 * looked up in both directions, from number to entry and back, and the clipboard markers are
 * searched for in sample elements.
 */
#include "appdata/static_tables.h"

#include <gtest/gtest.h>

#include <set>

namespace appdata {
namespace {

TEST(StaticTables, PastedQqFacesMapToShortcutsWithTheFirstAsFallback) {
  EXPECT_EQ(ShortcutOfQqFace(14), u"/wx");
  EXPECT_EQ(ShortcutOfQqFace(0), u"/jy");
  EXPECT_EQ(ShortcutOfQqFace(134), u"/youtj");
  EXPECT_EQ(ShortcutOfQqFace(200), u"/wx");
  EXPECT_EQ(ShortcutOfQqFace(-1), u"/wx");

  // These 30 of the 135 numbers from 0 to 134 have no entry, which leaves 105 faces, each with a
  // shortcut of its own.
  const std::set<int> missing = {40, 44, 45, 47, 48, 50, 51, 52, 58, 62, 65, 68, 70, 71, 72,
                                 73, 80, 81, 82, 83, 84, 87, 88, 90, 91, 92, 93, 94, 95, 96};
  std::set<std::u16string_view> shortcuts;
  for (int face = 0; face <= 134; ++face) {
    const std::size_t index = EmoticonIndexOfQqFace(face);
    if (missing.count(face)) {
      EXPECT_EQ(index, 0u) << face;
    } else {
      // Index 0 is both a real entry and the fallback, so the entry's own face number is compared
      // to tell a hit from a miss.
      EXPECT_EQ(EmoticonShortcuts()[index].qq_face, face);
      shortcuts.insert(EmoticonShortcuts()[index].shortcut);
    }
  }
  EXPECT_EQ(shortcuts.size(), kEmoticonCount);
}

TEST(StaticTables, ClipboardMarkersFindTheQqElementParts) {
  const std::string face =
      "<EditElement type=\"2\" facenum=\"14\" filepath=\"\" shortcut=\"\">"
      "</EditElement>";
  EXPECT_EQ(face.find(ClipboardMarkers::kQqElementStart), 0u);
  EXPECT_NE(face.find(ClipboardMarkers::kQqFaceEnd), std::string::npos);
  const std::string text = "<EditElement type=\"0\"><![CDATA[hi]]></EditElement>";
  EXPECT_EQ(text.find(ClipboardMarkers::kQqTextStart), ClipboardMarkers::kQqElementStart.size());
  // The closing marker starts 17 characters before the end: three for the CDATA end and 14 for the
  // closing tag.
  EXPECT_EQ(text.rfind(ClipboardMarkers::kQqTextEnd), text.size() - 17);
}

TEST(LookupIdText, AnswersTheFirstEntryOfAnIdAndNullPastTheEnd) {
  // The entry with the null text ends the table and its id is never an answer, so looking up 3
  // gives null.
  const IdText states[] = {{1, "composing"}, {2, "paused"}, {1, "again"}, {3, nullptr}};
  EXPECT_STREQ(LookupIdText(states, 1), "composing");
  EXPECT_STREQ(LookupIdText(states, 2), "paused");
  EXPECT_EQ(LookupIdText(states, 3), nullptr);
  const IdText empty[] = {{0, nullptr}};
  EXPECT_EQ(LookupIdText(empty, 0), nullptr);
}

}  // namespace
}  // namespace appdata
