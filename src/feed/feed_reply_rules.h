#pragma once

// How a comment list orders, merges, measures and renders its rows: plain functions over the
// rows' records, so that the list widget only applies their answers.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace jwtalk {

class FeedReply;

// What the merge needs to know of one row of a comment list.
// Views into the row's own comment: valid while the row lives.
struct ReplyRowInfo {
  bool confirmed = false;  // a stored comment (no plain text); else fetched or being posted
  std::string_view biz;
  int64_t rid = 0;
  int64_t fid = 0;
  std::string_view text;  // the plain text of a plain-text row
  uint32_t created = 0;   // ms tick of the row's creation
};

// Where an arriving comment goes: nowhere, or before row `index` (-1: at the end), after
// row `replace` (when not -1; an index before it) was removed.
struct ReplyPlacement {
  bool ignore = false;
  int index = -1;
  int replace = -1;
  friend bool operator==(const ReplyPlacement&, const ReplyPlacement&) = default;
};

// A fetched comment is appended. A stored one takes its place among the stored rows by
// (reply id, story id), a copy of a row is dropped, and at the first plain-text row it goes
// before it or, being the user's own, takes the place of the pending row it confirms: the
// youngest match under 20 s, else the first row under 60 s, else that first row.
[[nodiscard]] ReplyPlacement PlaceReply(const std::vector<ReplyRowInfo>& rows,
                                        const FeedReply& reply, int64_t self_uid, uint32_t now);

// A stored comment must carry an id, its story's biz key and content.
[[nodiscard]] bool IsUsableStoredReply(const FeedReply& reply);

// The text of a comment's content: its "hcon" element, else its "con", without tags; false
// when there is neither.
[[nodiscard]] bool ReadReplyText(const std::string& content, std::string& text);

// Whether the arriving comment's text is the pending row's text, or a part of it with gaps
// (an emoticon code the service dropped). Two answers "回复x:..." compare after the colon.
[[nodiscard]] bool CommentTextMatches(const std::string& row_text, const std::string& arriving);

// A row's height for its text's height: 50, 63, 76 ... up to 297, the first above the text;
// taller text keeps its height.
[[nodiscard]] int ReplyRowHeight(int text_height);

// The layout width of a row by its story's kind.
[[nodiscard]] int ReplyLayoutWidth(int stype);

// Markup whose last "font" element holds no text gets a blank in it, so that it keeps its
// line.
void PadEmptyLastFont(std::string& html);

// The renumbering: every stored row gets the next number from 1, a plain-text row none (0).
[[nodiscard]] std::vector<int> NumberRows(const std::vector<bool>& confirmed);

}  // namespace jwtalk
