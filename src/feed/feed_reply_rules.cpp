/*
 * Decides by plain computation where an arriving comment goes, which row it replaces, and how rows
 * are measured and numbered. PlaceReply is the centre: it walks the rows, and for the user's own
 * comment it reads the text out of the content with ReadReplyText and compares it through
 * CommentTextMatches. No state is kept between calls; the caller passes in the time.
 */
#include "feed/feed_reply_rules.h"

#include "net/xml_element.h"
#include "social/feed.h"

#include <QString>

#include <tuple>

namespace jwtalk {
namespace {

constexpr uint32_t kRecentMs = 20000;
constexpr uint32_t kPendingMs = 60000;

// Searches depth first in document order and returns the first hit. The starting element itself is
// not tested.
const net::XmlElement* FindDeep(const net::XmlElement& element, const std::string& name) {
  for (const net::XmlElement* child = element.FirstElement(); child != nullptr;
       child = child->NextElement()) {
    if (child->Name().LocalPart() == name) {
      return child;
    }
    if (const net::XmlElement* found = FindDeep(*child, name)) {
      return found;
    }
  }
  return nullptr;
}

void AppendText(const net::XmlElement& element, std::string& out) {
  for (const net::XmlChild* child = element.FirstChild(); child != nullptr;
       child = child->NextChild()) {
    if (child->IsText()) {
      out += child->AsText()->Text();
    } else {
      AppendText(*child->AsElement(), out);
    }
  }
}

// Drops tags still in the text after XML parsing, as escaped ones are: "a<b>c" gives "ac". A '<'
// without a closing '>' drops the rest, while a '>' outside a tag stays.
std::string WithoutTags(const std::string& text) {
  std::string out;
  bool in_tag = false;
  for (char c : text) {
    if (c == '<') {
      in_tag = true;
    } else if (c == '>' && in_tag) {
      in_tag = false;
    } else if (!in_tag) {
      out += c;
    }
  }
  return out;
}

// The part after the first ":" (else "："), for a text of the form "回复" + name + colon + more.
bool AnswerBody(const std::u32string& text, std::u32string& body) {
  static const std::u32string kAnswer = U"\u56de\u590d";  // 回复
  if (text.compare(0, kAnswer.size(), kAnswer) != 0) {
    return false;
  }
  size_t colon = text.find(U':');
  if (colon == std::u32string::npos) {
    colon = text.find(U'\uFF1A');
  }
  if (colon == std::u32string::npos || colon + 1 >= text.size()) {
    return false;
  }
  body = text.substr(colon + 1);
  return true;
}

std::u32string ToUtf32(const std::string& text) {
  return QString::fromStdString(text).toStdU32String();
}

}  // namespace

bool IsUsableStoredReply(const FeedReply& reply) {
  return (reply.fid != 0 || reply.rid != 0) && !reply.biz.empty() && !reply.content.empty();
}

ReplyPlacement PlaceReply(const std::vector<ReplyRowInfo>& rows, const FeedReply& reply,
                          int64_t self_uid, uint32_t now) {
  if (!reply.text.empty()) {
    return {};
  }
  const auto key = std::make_tuple(reply.rid, reply.fid);
  for (size_t i = 0; i < rows.size(); ++i) {
    const ReplyRowInfo& row = rows[i];
    const int index = static_cast<int>(i);
    if (row.confirmed) {
      // With stored rows (5,1) and (9,1), an arriving (7,1) passes the first and gets index 1. The
      // stored rows must already be in this order, or the walk stops too early.
      if (std::make_tuple(row.rid, row.fid) < key) {
        continue;
      }
      if (row.biz == reply.biz && row.rid == reply.rid && row.fid == reply.fid) {
        return {.ignore = true};
      }
      return {.index = index};
    }
    if (reply.ruid != self_uid) {
      return {.index = index};
    }
    std::string text;
    if (!ReadReplyText(reply.content, text)) {
      return {.index = index};
    }
    int replace = -1;
    for (size_t j = i; j < rows.size() && replace < 0; ++j) {
      // The unsigned difference stays right when the tick wraps: created 0xFFFFFFF0 and now 0x10
      // give 32 ms. The first match in list order wins.
      if (!rows[j].confirmed && now - rows[j].created < kRecentMs &&
          CommentTextMatches(std::string(rows[j].text), text)) {
        replace = static_cast<int>(j);
      }
    }
    // No text matched, so age alone decides here. If this finds nothing either, the row at `index`
    // is replaced whatever its age.
    for (size_t j = i; j < rows.size() && replace < 0; ++j) {
      if (!rows[j].confirmed && now - rows[j].created < kPendingMs) {
        replace = static_cast<int>(j);
      }
    }
    return {.index = index, .replace = replace < 0 ? index : replace};
  }
  return {};
}

bool ReadReplyText(const std::string& content, std::string& text) {
  const std::unique_ptr<net::XmlElement> root = net::XmlElement::ForStr(content);
  if (root == nullptr) {
    return false;
  }
  const net::XmlElement* element = FindDeep(*root, "hcon");
  if (element == nullptr) {
    element = FindDeep(*root, "con");
  }
  if (element == nullptr) {
    return false;
  }
  std::string raw;
  AppendText(*element, raw);
  text = WithoutTags(raw);
  return true;
}

// Looks for the arriving characters in the row in the same order, gaps allowed: "abc" matches a
// row "ab[x]c", "acb" does not. Names before the colon are left out only if both texts have the
// answer form.
bool CommentTextMatches(const std::string& row_text, const std::string& arriving) {
  std::u32string row = ToUtf32(row_text);
  std::u32string text = ToUtf32(arriving);
  std::u32string row_body;
  std::u32string text_body;
  if (AnswerBody(row, row_body) && AnswerBody(text, text_body)) {
    row = std::move(row_body);
    text = std::move(text_body);
  }
  if (text.size() > row.size()) {
    return false;
  }
  size_t at = 0;
  for (char32_t c : text) {
    at = row.find(c, at);
    if (at == std::u32string::npos) {
      return false;
    }
    ++at;
  }
  return true;
}

int ReplyRowHeight(int text_height) {
  // The comparison is strict, so a text of 49 gives 50 and a text of 50 gives 63. The last step
  // tried is 297; a text of 297 or more leaves the loop and is returned as it is.
  for (int height = 50; height < 297 + 13; height += 13) {
    if (height > text_height) {
      return height;
    }
  }
  return text_height;
}

int ReplyLayoutWidth(int stype) { return stype == 102 || stype == 110 || stype == 601 ? 300 : 400; }

// "<font></font>" becomes "<font> </font>". Markup without a "</font" after its last "<font" is
// left alone. A blank counts as text, so a second call adds nothing; line breaks do not count.
void PadEmptyLastFont(std::string& html) {
  const size_t open = html.rfind("<font");
  const size_t close = html.rfind("</font");
  if (open == std::string::npos || close == std::string::npos || close < open) {
    return;
  }
  bool in_tag = false;
  for (size_t i = open; i < close; ++i) {
    const char c = html[i];
    if (c == '<') {
      in_tag = true;
    } else if (c == '>') {
      in_tag = false;
    } else if (!in_tag && c != '\r' && c != '\n') {
      return;  // the element holds text
    }
  }
  html.insert(close, " ");
}

// Stored, plain, stored gives 1, 0, 2.
std::vector<int> NumberRows(const std::vector<bool>& confirmed) {
  std::vector<int> numbers;
  int next = 1;
  for (bool stored : confirmed) {
    numbers.push_back(stored ? next++ : 0);
  }
  return numbers;
}

}  // namespace jwtalk
