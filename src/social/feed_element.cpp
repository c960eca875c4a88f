/*
 * Turns one xfeed element into a Feed and its FeedReply records. ParseFeedElement reads the
 * comments first, then the header, the template and the counts, and finally lets the first "f"
 * child override some header values. The comments don't depend on the header, so an element with a
 * bad header is still usable when comments were read. Fields are written as reading goes on, so a
 * false return can leave a partly filled feed.
 */
#include "social/feed_element.h"

#include "net/xml_element.h"
#include "social/feed.h"
#include "social/feed_xml.h"

#include <set>

namespace jwtalk {
namespace {

using net::XmlElement;

// Direct children in document order; just the local name is compared, not the namespace.
template <typename Visit>
void ForEachChildNamed(const XmlElement& parent, std::string_view local, Visit visit) {
  for (const XmlElement* e = parent.FirstElement(); e; e = e->NextElement()) {
    if (e->Name().LocalPart() == local) {
      visit(*e);
    }
  }
}

// The header fields of an item in their reading order; the first that is missing or does not
// read ends the reading.
bool ReadHeader(const XmlElement& xfeed, Feed& feed) {
  const auto id = ReadInt64(ChildValue(xfeed, "id"));
  if (!id) return false;
  feed.id = *id;
  const auto actor = ReadInt32(ChildValue(xfeed, "actor"));
  if (!actor) return false;
  feed.actor = *actor;
  const auto time = ReadInt32(ChildValue(xfeed, "time"));
  if (!time) return false;
  feed.time = *time;
  const auto type = ReadInt32(ChildValue(xfeed, "type"));
  if (!type) return false;
  feed.type = *type;
  const auto stype = ReadInt32(ChildValue(xfeed, "stype"));
  if (!stype) return false;
  feed.stype = *stype;
  for (auto [name, field] : {std::pair{"typen", &feed.typen}, std::pair{"stypen", &feed.stypen},
                             std::pair{"resource", &feed.resource}}) {
    const XmlElement* e = LastChildNamed(xfeed, name);
    if (e == nullptr) return false;
    *field = ValueText(e);
  }
  return true;
}

// Called for each "f" in turn. The totals keep the largest value seen, so counts of 3 and then 5
// give 5, not 8, and commentcount is consulted only while the total is still 0. The caller's count
// and likes keep their last value when an "f" lacks the field.
void ReadCounts(const XmlElement& f, Feed& feed, int32_t& count, int32_t& likes) {
  if (const auto c = ReadInt32(ChildValue(f, "count"))) {
    count = *c;
  }
  feed.replycount = std::max(feed.replycount, count);
  if (feed.replycount == 0) {
    if (const auto c = ReadInt32(ChildValue(f, "commentcount"))) {
      count = *c;
    }
    feed.replycount = std::max(feed.replycount, count);
  }
  if (const auto l = ReadInt32(ChildValue(f, "likescount"))) {
    likes = *l;
  }
  feed.likescount = std::max(feed.likescount, likes);
}

}  // namespace

bool ReadReplyElement(const XmlElement& reply, FeedReply& out) {
  const auto rid = ReadInt64(ChildValue(reply, "rid"));
  const auto ruid = ReadInt32(ChildValue(reply, "ui"));
  const XmlElement* time = LastChildNamed(reply, "time");
  if (!rid || !ruid || time == nullptr) {
    return false;
  }
  // Nothing is written before all three were found, so a failed read leaves the record unchanged.
  out.rid = *rid;
  out.ruid = *ruid;
  out.timetext = ValueText(time);
  return true;
}

bool ParseFeedReplies(const XmlElement& xfeed, std::vector<FeedReply>& replies) {
  const std::string reply_template = ChildValue(xfeed, "reply_tpl");
  if (reply_template.empty()) {
    return false;
  }
  // A comment id counts once per element, even across several "f" children: inserting the same rid
  // again reports false and the copy is dropped.
  std::set<int64_t> seen;
  ForEachChildNamed(xfeed, "f", [&](const XmlElement& f) {
    // Comments are filed under the biz of their own "f", so an "f" without one contributes none.
    const XmlElement* biz = FirstChildNamed(f, "biz");
    if (biz == nullptr) {
      return;
    }
    const std::string key = ValueText(biz);
    ForEachChildNamed(f, "reply", [&](const XmlElement& reply) {
      FeedReply comment;
      if (!ReadReplyElement(reply, comment) || !seen.insert(comment.rid).second) {
        return;
      }
      comment.biz = key;
      comment.content = FeedXmlText(reply);
      comment.SetTemplate(reply_template);
      if (comment.IsValid()) {
        replies.push_back(std::move(comment));
      }
    });
  });
  return !replies.empty();
}

bool ParseFeedElement(const XmlElement& xfeed, Feed& feed, std::vector<FeedReply>& replies) {
  const bool replies_read = ParseFeedReplies(xfeed, replies);
  if (xfeed.Attr(net::QName("", "offline")) == "1") {
    feed.offline = true;
  }
  if (!ReadHeader(xfeed, feed)) {
    return replies_read;
  }
  if (const XmlElement* biz = LastChildNamed(xfeed, "biz")) {
    feed.biz = ValueText(biz);
  }
  if (feed.id < 0) {
    if (const auto v = ReadInt32(ChildValue(xfeed, "stypei"))) feed.stypei = *v;
    if (const auto v = ReadInt32(ChildValue(xfeed, "share_type"))) feed.share_type = *v;
  }
  // src2 wins over src, and the template is taken only together with an icon; if either is
  // missing, the feed keeps both fields as they were.
  if (const XmlElement* tpl = FirstChildNamed(xfeed, "tpl")) {
    const XmlElement* src = FirstChildNamed(*tpl, "src2");
    if (src == nullptr) {
      src = FirstChildNamed(*tpl, "src");
    }
    const XmlElement* icon = FirstChildNamed(*tpl, "icon");
    if (src != nullptr && icon != nullptr) {
      feed.SetTemplate(ValueText(src));
      feed.icon = ValueText(icon);
    }
  }
  feed.replycount = 0;
  feed.likescount = 0;
  int32_t count = 0;
  int32_t likes = 0;
  const XmlElement* first = nullptr;
  ForEachChildNamed(xfeed, "f", [&](const XmlElement& f) {
    if (first == nullptr) {
      first = &f;
    }
    // The item's own biz has priority; otherwise the first non-empty one among the "f" children is
    // used.
    for (const XmlElement* e = f.FirstElement(); e && feed.biz.empty(); e = e->NextElement()) {
      if (e->Name().LocalPart() == "biz") {
        feed.biz = ValueText(e);
      }
    }
    if (feed.fromname.empty()) {
      feed.fromname = ChildValue(f, "fromname");
    }
    ReadCounts(f, feed, count, likes);
  });
  if (first == nullptr) {
    return replies_read;
  }
  feed.content = FeedXmlText(*first);
  // An extra record with rid 0 stands for the item itself: it has the item's biz and content but
  // carries the feed2reply_tpl template.
  const std::string item_reply_template = ChildValue(xfeed, "feed2reply_tpl");
  if (!feed.biz.empty() && !item_reply_template.empty()) {
    FeedReply self;
    self.fid = feed.id;
    self.rid = 0;
    self.biz = feed.biz;
    self.content = feed.content;
    self.SetTemplate(item_reply_template);
    if (self.IsValid()) {
      replies.push_back(std::move(self));
    }
  }
  // These values replace the header's: a header stype of 8 and a type of 11 in the first "f" leave
  // stype at 11. A missing or unreadable number keeps the header's value.
  if (const auto stype = ReadInt32(ChildValue(*first, "type"))) {
    feed.stype = *stype;
  }
  if (const XmlElement* from = FirstChildNamed(*first, "from")) {
    if (const auto actor = ReadInt32(ChildValue(*from, "fID"))) {
      feed.actor = *actor;
    }
    feed.fromname = ChildValue(*from, "name");
  }
  return feed.Validate() || !replies.empty();
}

}  // namespace jwtalk
