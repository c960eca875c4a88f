#pragma once

// The records through which the news feed travels through the client: `Feed`, one item (a
// story when its id is above 0, a notice when below), and `FeedReply`, one comment. Plain
// values, copied freely between threads.
//
// `content` is XML in the feed namespace printed with the prefix "xfe"; the store and the
// renderer search the text for "<xfe:reply>", "<xfe:title>" and "<xfe:type>601</xfe:type>".

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "social/tpl_base.h"

namespace net {
class MessageData;
}  // namespace net

namespace jwtalk {

class Feed final : public TplBase {
 public:
  Feed() = default;
  Feed(const Feed&) = default;
  Feed& operator=(const Feed&) = default;
  ~Feed() = default;

  // Fills the derived fields from the content's root element. Appends to the photo lists and
  // never clears them: content parsed twice holds its photos twice.
  void ParseFields(const net::XmlElement& root) override;
  // ParseFields on the item's own content; false when the content does not parse.
  bool ParseContent();

  // Checks that the item is usable, gives it a `biz` key and, for a notice of type 0, reads
  // its link. False (and `id` set to 0 where the item is unusable) otherwise.
  bool Validate();

  [[nodiscard]] bool IsShareKind() const;
  [[nodiscard]] int GetViewKind() const;
  [[nodiscard]] bool IsKnownKind() const;
  [[nodiscard]] bool IsStory() const;
  [[nodiscard]] bool CanLike() const { return canlike; }

  int64_t id = 0;
  int64_t albumid = 0;
  int64_t actor = 0;
  int64_t fromid = 0;
  int32_t time = 0;
  int32_t type = 0;
  int32_t stype = 0;
  int32_t replycount = 0;
  int32_t likescount = 0;
  int32_t sharecount = 0;
  int32_t stypei = 0;
  int32_t share_type = 0;
  std::string typen;
  std::string stypen;
  std::string resource;
  std::string icon;
  std::string biz;
  std::string fromname;
  std::string ownername;
  std::string aid;
  std::string pid;
  std::string fbid;
  bool unread = true;
  bool starred = false;
  bool liked = false;
  bool canlike = false;
  std::string refbiz;
  std::string link;
  std::string mediaurl;
  std::string bigimage;
  std::string image;
  std::string sharelisturl;
  std::string targeturl;
  std::string title;
  std::string singer;
  std::string actorname;
  std::string statusraw;
  std::string digest;
  std::string webtitle;
  std::string retitle;
  std::string reraw;
  std::vector<std::string> photourls;
  std::vector<std::string> bigimages;
  std::vector<std::string> images;
  std::vector<std::string> pids;
  std::vector<std::string> aids;
  int64_t objid = 0;
  int64_t blogid = 0;
  int64_t ownerid = 0;
  int64_t photoid = 0;
  int64_t reid = 0;
  bool offline = false;
  float tplver = 0;
};

class FeedReply : public TplBase {
 public:
  FeedReply() = default;
  FeedReply(const FeedReply&) = default;
  FeedReply& operator=(const FeedReply&) = default;
  ~FeedReply() = default;

  [[nodiscard]] bool IsValid() const;
  // The number between the second and third "_" of `biz` (the story's sub-kind); 0 without.
  [[nodiscard]] int SplitBiz() const;

  int64_t fid = 0;
  int64_t rid = 0;
  int32_t ruid = 0;
  std::string timetext;
  std::string biz;
  std::string text;
  int32_t timestamp = 0;
};

// A copy of `feed` as the payload of a message posted between threads; the receiver owns it.
[[nodiscard]] std::unique_ptr<net::MessageData> NewFeedMessageData(const Feed& feed);

}  // namespace jwtalk
