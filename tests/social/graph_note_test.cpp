/*
 * Feeds reply texts to ReadNoteReply and checks what it leaves in a NoteRecord that already holds
 * values. Only a convertible first row of "data" changes the record; otherwise the earlier values
 * stay.
 */
#include "social/graph_note.h"

#include <gtest/gtest.h>

namespace kerv {
namespace {

TEST(ReadNoteReply, FillsFromTheFirstRowAndLeavesTheRecordOtherwise) {
  struct Case {
    const char* name;
    const char* reply;
    const char* title;  // the record's title after the call; it starts as "old"
    // Checked beside the title to catch a half-filled record: the row whose uid is "seven" has a
    // valid title, yet neither field may change.
    int64_t uid;
  };
  const Case cases[] = {
      {"first row",
       R"({"data":[{"uid":7,"note_id":"5","created_time":10,"updated_time":11,"content":"c",)"
       R"("content_html":"<p>c</p>","title":"T"},{"uid":8,"title":"second"}]})",
       "T", 7},
      {"service error", R"({"error":{"code":190,"message":"bad token"}})", "old", 1},
      {"not JSON", "<html>", "old", 1},
      {"empty data", R"({"data":[]})", "old", 1},
      {"null row", R"({"data":[null]})", "old", 1},
      {"a row that does not convert", R"({"data":[{"uid":"seven","title":"T"}]})", "old", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NoteRecord note;
    note.uid = 1;
    note.title = "old";
    ReadNoteReply(c.reply, note);
    EXPECT_EQ(note.title, c.title);
    EXPECT_EQ(note.uid, c.uid);
  }
  // A fresh record shows the remaining fields come from the reply; this relies on cases[0] staying
  // the complete row.
  NoteRecord note;
  ReadNoteReply(cases[0].reply, note);
  EXPECT_EQ(note.note_id, "5");
  EXPECT_EQ(note.created_time, 10);
  EXPECT_EQ(note.updated_time, 11);
  EXPECT_EQ(note.content, "c");
  EXPECT_EQ(note.content_html, "<p>c</p>");
}

}  // namespace
}  // namespace kerv
