/*
 * Turns the XML content of a feed item into the flat fields of Feed, and sorts items into kinds.
 * An item's `type` and `stype` must be set before parsing, because ParseFields picks one of the
 * local readers by them, and the readers look at `stype` again to tell variants apart. The readers
 * go through WithChild, so an absent container leaves its fields as they were, while an absent
 * value inside a present container overwrites the field. Validate works apart from ParseFields: it
 * checks the item, gives it a key and reads only the link data of notices.
 */
#include "social/feed.h"

#include "net/message_queue.h"
#include "net/xml_element.h"
#include "social/feed_urls.h"
#include "social/feed_xml.h"
#include "social/service_sites.h"

namespace jwtalk {
namespace {

using net::XmlElement;

// A 64-bit number under `parent`: 0 when its element is absent or does not read.
int64_t Id64(const XmlElement& parent, std::string_view local) {
  return ReadInt64(ChildValue(parent, local)).value_or(0);
}

// Runs `read` on the container `local` of `parent` when there is one.
template <typename Read>
void WithChild(const XmlElement* parent, std::string_view local, Read read) {
  if (parent == nullptr) {
    return;
  }
  if (const XmlElement* child = FirstChildNamed(*parent, local)) {
    read(*child);
  }
}

void ReadOwner(const XmlElement& parent, Feed& feed) {
  WithChild(&parent, "owner", [&](const XmlElement& owner) {
    feed.ownername = ChildValue(owner, "name");
    feed.ownerid = Id64(owner, "id");
  });
}

// Leaves `targeturl` and `title` alone, so a caller can set them from the album and still take the
// picture fields from the photo.
void ReadPhoto(const XmlElement& photo, Feed& feed) {
  feed.bigimage = ChildValue(photo, "bigImage");
  feed.image = ChildValue(photo, "image");
  feed.mediaurl = ChildValue(photo, "url");
  feed.digest = ChildValue(photo, "digest");
  feed.photoid = Id64(photo, "id");
}

void ReadAuthor(const XmlElement& root, Feed& feed) {
  WithChild(&root, "from", [&](const XmlElement& from) {
    feed.actorname = ChildValue(from, "name");
    feed.fromid = Id64(from, "id");
  });
}

void AppendIfSet(std::vector<std::string>& list, const std::string& value) {
  if (!value.empty()) {
    list.push_back(value);
  }
}

// The photo elements of a several-photo item: "photo", then "photo1" up to photo<count - 1>.
void ReadPhotoList(const XmlElement& album, int count, Feed& feed) {
  // A count of 3 looks for "photo", "photo1" and "photo2"; a missing one is skipped and the search
  // goes on.
  for (int i = 0; i < count; ++i) {
    const std::string name = i == 0 ? "photo" : "photo" + std::to_string(i);
    WithChild(&album, name, [&](const XmlElement& photo) {
      // Empty values are not stored, so the five lists can differ in length and the same index
      // need not mean the same photo in each. Of the digests, the last one that is not empty
      // stays.
      AppendIfSet(feed.bigimages, ChildValue(photo, "bigImage"));
      AppendIfSet(feed.images, ChildValue(photo, "image"));
      AppendIfSet(feed.photourls, ChildValue(photo, "url"));
      AppendIfSet(feed.pids, ChildValue(photo, "pid"));
      AppendIfSet(feed.aids, ChildValue(photo, "aid"));
      const std::string digest = ChildValue(photo, "digest");
      if (!digest.empty()) {
        feed.digest = digest;
      }
    });
  }
}

void ReadShare(const XmlElement& root, Feed& feed) {
  // Only the name is taken, unlike in ReadAuthor: `fromid` is not set for shares.
  WithChild(&root, "from", [&](const XmlElement& from) { feed.actorname = ChildValue(from, "name"); });
  const XmlElement* share = FirstChildNamed(root, "share");
  if (share == nullptr) {
    return;
  }
  feed.objid = Id64(*share, "id");
  const std::string objid = std::to_string(feed.objid);
  // Uses `actor`, which ParseFields reads from "from" before it calls this method. With actor 5
  // and objid 9 the address ends in "?id=5&share_id=9#share_9".
  feed.sharelisturl = kerv::ServiceSites::Instance().share_host + "/share/ShareList.do?id=" +
                      std::to_string(feed.actor) + "&share_id=" + objid + "#share_" + objid;
  switch (feed.stype) {
    case 101:
      WithChild(share, "user", [&](const XmlElement& user) {
        const int32_t id = ReadInt32(ChildValue(user, "id")).value_or(0);
        feed.targeturl = kerv::ServiceSites::Instance().web_root + std::to_string(id);
        feed.title = ChildValue(user, "name");
      });
      break;
    case 102:
      WithChild(share, "blog", [&](const XmlElement& blog) {
        feed.targeturl = ChildValue(blog, "url");
        feed.title = ChildValue(blog, "title");
        feed.blogid = Id64(blog, "id");
        ReadOwner(blog, feed);
      });
      break;
    case 103:
    case 104:
      WithChild(share, "album", [&](const XmlElement& album) {
        feed.targeturl = ChildValue(album, "url");
        feed.title = ChildValue(album, "title");
        feed.albumid = Id64(album, "id");
        // Both kinds link to the album. 103 shows one photo of it, with the photo's own picture
        // fields, and 104 shows the album's image.
        if (feed.stype == 103) {
          WithChild(&album, "photo", [&](const XmlElement& photo) { ReadPhoto(photo, feed); });
        } else {
          feed.image = ChildValue(album, "image");
        }
        ReadOwner(album, feed);
      });
      break;
    case 106:
      WithChild(share, "thread", [&](const XmlElement& thread) {
        feed.targeturl = ChildValue(thread, "url");
        feed.title = ChildValue(thread, "title");
      });
      break;
    case 107:
      WithChild(share, "shared_link", [&](const XmlElement& link) {
        feed.targeturl = ChildValue(link, "eurl");
        feed.title = ChildValue(link, "title");
      });
      break;
    case 110:
      // The target is the "eurl" of the share element itself; the video's own "url" goes to
      // `mediaurl`.
      feed.targeturl = ChildValue(*share, "eurl");
      WithChild(share, "video", [&](const XmlElement& video) {
        feed.image = ChildValue(video, "image");
        feed.mediaurl = ChildValue(video, "url");
        feed.title = ChildValue(video, "title");
        ReadOwner(video, feed);
      });
      break;
    case 111:
      WithChild(share, "music", [&](const XmlElement& music) {
        feed.targeturl = ChildValue(music, "url");
        feed.title = ChildValue(music, "title");
        feed.singer = ChildValue(music, "singer");
      });
      break;
    default:
      break;
  }
}

// "likes"/"likes_link" and its kin: the object of a friend activity.
void ReadActivity(const XmlElement& root, const std::string& word, Feed& feed) {
  // The word names two nested elements: for "likes" the link is read from "likes_link" inside
  // "likes". `objid` is not touched here.
  WithChild(&root, "from", [&](const XmlElement& from) { feed.actorname = ChildValue(from, "name"); });
  WithChild(&root, word, [&](const XmlElement& activity) {
    WithChild(&activity, word + "_link", [&](const XmlElement& link) {
      feed.targeturl = ChildValue(link, "eurl");
      feed.title = ChildValue(link, "title");
    });
  });
}

const char* ActivityWord(int stype) {
  switch (stype) {
    case 201:
      return "likes";
    case 202:
      return "played";
    case 203:
      return "updated";
    case 204:
      return "changed";
    default:
      // ParseFields calls this only for 201 to 206, so no other kind gets this word.
      return "befriend";  // 205 and 206
  }
}

void ReadPhotoStory(const XmlElement& root, Feed& feed) {
  // Replaces the album "aid" that ParseFields put into `objid`, with 0 when "pid" is absent or
  // does not read.
  feed.objid = Id64(root, "pid");
  WithChild(&root, "album", [&](const XmlElement& album) {
    feed.targeturl = ChildValue(album, "url");
    feed.title = ChildValue(album, "title");
    switch (feed.stype) {
      case 701:
      case 704:
        // The album's number is in "aid" for 701 and 704, but in "id" for the other photo kinds.
        feed.albumid = Id64(album, "aid");
        WithChild(&album, "photo", [&](const XmlElement& photo) { ReadPhoto(photo, feed); });
        ReadOwner(album, feed);
        break;
      case 702:
        feed.albumid = Id64(album, "id");
        ReadPhotoList(album, 3, feed);
        break;
      case 703:
        feed.albumid = Id64(album, "id");
        ReadPhotoList(album, 13, feed);
        break;
      default:  // 709
        feed.albumid = Id64(album, "id");
        // Here the photos are repeated elements of the same name, not numbered ones, so the
        // children are walked instead of looked up by name. The entries stay in document order,
        // and an empty "url" is stored too.
        for (const XmlElement* e = album.FirstElement(); e; e = e->NextElement()) {
          if (e->Name().LocalPart() == "photo") {
            feed.photourls.push_back(ChildValue(*e, "url"));
          }
        }
        break;
    }
  });
  ReadAuthor(root, feed);
}

void ReadStatus(const XmlElement& root, Feed& feed) {
  feed.objid = Id64(root, "dID");
  WithChild(&root, "status", [&](const XmlElement& status) {
    feed.statusraw = ChildValue(status, "raw");
    feed.title = ChildValue(status, "title");
    // The "from" inside "status" names the owner of the status; the one under the root, read by
    // ReadAuthor at the end, names the author of the item.
    WithChild(&status, "from", [&](const XmlElement& from) {
      feed.ownername = ChildValue(from, "name");
      feed.ownerid = Id64(from, "id");
    });
    WithChild(&status, "re", [&](const XmlElement& re) {
      feed.reid = Id64(re, "id");
      feed.retitle = ChildValue(re, "title");
      feed.reraw = ChildValue(re, "raw");
    });
    WithChild(&status, "web", [&](const XmlElement& web) { feed.webtitle = ChildValue(web, "title"); });
  });
  ReadAuthor(root, feed);
}

}  // namespace

void Feed::ParseFields(const net::XmlElement& root) {
  WithChild(&root, "from", [&](const XmlElement& from) {
    fromname = ChildValue(from, "name");
    // `actor` keeps its earlier value when "fID" is absent or does not fit 32 bits.
    if (const auto id = ReadInt32(ChildValue(from, "fID"))) {
      actor = *id;
    }
  });
  // A first value for `objid`. The photo, blog and status branches replace it, as does a share
  // that has its "share" element; activities and unmatched kinds keep it.
  WithChild(&root, "album", [&](const XmlElement& album) { objid = Id64(album, "aid"); });
  // The order of the tests matters: `stype` decides before `type`, so an item of type 6 with stype
  // 102 is read as a share and not as a blog.
  if (IsShareKind()) {
    ReadShare(root, *this);
  } else if (stype >= 201 && stype <= 206) {
    ReadActivity(root, ActivityWord(stype), *this);
  } else if ((stype >= 701 && stype <= 704) || stype == 709) {
    ReadPhotoStory(root, *this);
  } else if (type == 6) {
    objid = Id64(root, "blogID");
    WithChild(&root, "blog", [&](const XmlElement& blog) {
      targeturl = ChildValue(blog, "url");
      title = ChildValue(blog, "title");
      blogid = Id64(blog, "id");
    });
    ReadAuthor(root, *this);
  } else if (type == 5) {
    ReadStatus(root, *this);
  }
}

bool Feed::ParseContent() {
  // The tree lives only for this call; the readers copy its values into the item. When parsing
  // fails, no field has changed.
  const std::unique_ptr<XmlElement> root = ParseFeedXml(content);
  if (!root) {
    return false;
  }
  ParseFields(*root);
  return true;
}

bool Feed::Validate() {
  if (id == 0) {
    return false;
  }
  if (actor == 0 || type < 0 || content.empty()) {
    // The zero id marks the item as unusable, and a later Validate stops at the first test.
    id = 0;
    return false;
  }
  // A key that is already set is kept. Otherwise id 42 with resource "abc" gives "@abc", id 42
  // with an empty resource or the text "null" gives "#42", and id -7 gives "#-7" whatever the
  // resource.
  if (biz.empty()) {
    biz = (id > 0 && !resource.empty() && resource != "null") ? "@" + resource
                                                              : "#" + std::to_string(id);
  }
  if (!(id < 0 && type == 0)) {
    return true;
  }
  const std::unique_ptr<XmlElement> root = ParseFeedXml(content);
  if (!root) {
    id = 0;
    return false;
  }
  link = ValueText(FirstChildNamed(*root, "link"));
  refbiz = BizFromUrl(link);
  // The share form of the link is tried only when the plain form yields no key.
  if (refbiz.empty()) {
    refbiz = ShareBizFromUrl(link, *this);
  }
  fromname = ValueText(FirstChildNamed(*root, "fromname"));
  return true;
}

bool Feed::IsShareKind() const {
  // Must stay in step with the cases in ReadShare: a kind listed only here would get its `objid`
  // and `sharelisturl`, but no target or title.
  switch (stype) {
    case 101:
    case 102:
    case 103:
    case 104:
    case 106:
    case 107:
    case 110:
    case 111:
      return true;
    default:
      return false;
  }
}

int Feed::GetViewKind() const {
  // `type` goes before the share test, so type 6 with stype 102 gives 2, not 4. Type 5 with stype
  // 501 passes all tests and gives 0.
  if (type == 5 && stype != 501) {
    return 3;
  }
  if (type == 6) {
    return 2;
  }
  if (type == 7) {
    return 1;
  }
  return IsShareKind() ? 4 : 0;
}

bool Feed::IsKnownKind() const {
  // Narrower than what ParseFields reads: 201, 202 and 709 are parsed there but do not count as
  // known here.
  return (type == 5 && stype > 501 && stype < 600) || (type == 2 && stype >= 203 && stype <= 206) ||
         (type == 6 && (stype == 601 || stype == 602)) || (type == 7 && stype >= 701 && stype <= 704) ||
         IsShareKind();
}

bool Feed::IsStory() const {
  // A plain text search that depends on the "xfe" prefix being printed exactly so; content with
  // another prefix would pass as a story.
  return !content.empty() && content.find("<xfe:reply>") == std::string::npos;
}

bool FeedReply::IsValid() const { return (fid != 0 || rid != 0) && !biz.empty() && !content.empty(); }

int FeedReply::SplitBiz() const {
  // In "a_b_502_9" the marks are at 1, 3 and 7, so the 3 characters from 4 are read, giving 502.
  // "a_b_502" has no third mark and gives 0. Each search starts only if the one before it
  // succeeded, as npos + 1 would wrap to 0.
  const size_t first = biz.find('_');
  const size_t second = first == std::string::npos ? first : biz.find('_', first + 1);
  const size_t third = second == std::string::npos ? second : biz.find('_', second + 1);
  if (third == std::string::npos) {
    return 0;
  }
  return ReadInt32(std::string_view(biz).substr(second + 1, third - second - 1)).value_or(0);
}

std::unique_ptr<net::MessageData> NewFeedMessageData(const Feed& feed) {
  return std::make_unique<net::TypedMessageData<Feed>>(feed);
}

}  // namespace jwtalk
