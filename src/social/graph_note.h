#pragma once

// A note of the social network (its title and text) read with one FQL query.

#include <cstdint>
#include <string>

namespace kerv {

// One row of the note table.
struct NoteRecord {
  int64_t uid = 0;
  std::string note_id;
  int64_t created_time = 0;  // seconds
  int64_t updated_time = 0;  // seconds
  std::string content;
  std::string content_html;
  std::string title;
};

// The FQL text that asks for note `note_id`.
[[nodiscard]] std::string NoteQuery(int64_t note_id);

// Fills `note` from the first row of the reply's "data"; a service error, a reply that does
// not parse, an empty "data" or a row that does not convert leaves it as it was.
void ReadNoteReply(const std::string& reply, NoteRecord& note);

// Blocking; off the UI thread. Empties the record's texts, then fills it from the note's row,
// if the service sent one.
void RequestNote(NoteRecord& note, int64_t note_id);

}  // namespace kerv
