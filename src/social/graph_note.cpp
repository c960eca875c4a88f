/*
 * Asks the service for one note by FQL and copies the first row of the answer into a NoteRecord. A
 * reply already at hand and a blocking request share that last step, which takes the row whole or
 * not at all.
 */
#include "social/graph_note.h"

#include "social/graph_request.h"
#include "social/json_read.h"

#include <json/value.h>

namespace kerv {
namespace {

// Converts the whole row before it touches the record, so a bad row changes nothing.
void FillFromRow(const Json::Value& row, NoteRecord& note) {
  if (!row.isObject()) {
    return;
  }
  try {
    NoteRecord read;
    // A missing key reads as null and gives 0 or "", while a uid sent as text or a note_id sent as
    // a number refuses the row.
    read.uid = JsonId(row["uid"]);
    read.note_id = JsonText(row["note_id"]);
    read.created_time = JsonId(row["created_time"]);
    read.updated_time = JsonId(row["updated_time"]);
    read.content = JsonText(row["content"]);
    read.content_html = JsonText(row["content_html"]);
    read.title = JsonText(row["title"]);
    note = std::move(read);
  } catch (const Json::LogicError&) {
    // a row that does not convert leaves the record
  }
}

void FillFromFirstRow(const Json::Value& rows, NoteRecord& note) {
  if (rows.isArray() && !rows.empty()) {
    FillFromRow(rows[0], note);
  }
}

}  // namespace

std::string NoteQuery(int64_t note_id) {
  return "SELECT uid, note_id, title, content_html, content, created_time, updated_time FROM "
         "note WHERE note_id=\"" +
         std::to_string(note_id) + "\"";
}

void ReadNoteReply(const std::string& reply, NoteRecord& note) {
  FillFromFirstRow(GraphReplyData(reply), note);
}

void RequestNote(NoteRecord& note, int64_t note_id) {
  // Without a usable row the texts stay empty, but uid and both times keep their earlier values.
  note.note_id.clear();
  note.content.clear();
  note.content_html.clear();
  note.title.clear();
  std::string query = NoteQuery(note_id);
  FillFromFirstRow(FqlQueryBlocking(FqlUrlForQuery(query)), note);
}

}  // namespace kerv
