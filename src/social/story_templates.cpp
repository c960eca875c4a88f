/*
 * Turns a stream post into a feed entry whose content is expanded from a template file.
 * StreamPostToFeed copies the post's plain fields, then asks MakeStoryTemplate for the kind that
 * suits the post's type, attachment and wording. That kind's MakeContent finds "<stype>.xml" in
 * the user's data folder, fills a dictionary with FillCommon and then with the kind's own Fill,
 * and expands the file. The variable names set here must match those in the template files. A
 * value set later replaces an earlier one of the same name, so the order of the fill steps
 * matters.
 */
#include "social/story_templates.h"

#include "social/fb_user_config_info.h"
#include "social/feed.h"
#include "social/feed_xml.h"
#include "social/json_read.h"
#include "social/service_sites.h"
#include "ui/utf16.h"
#include <ctemplate/template.h>
#include <ctemplate/template_dictionary.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace kerv {
namespace {

using Dict = ctemplate::TemplateDictionary;

// Keeps the low 32 bits and reads them as signed, to suit SetInt: 4294967301 becomes 5, and
// 3000000000 becomes -1294967296.
int32_t Low32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

void Set(Dict& dict, const std::string& name, const std::string& value) {
  dict.SetValue(name, value);
}
void SetInt(Dict& dict, const std::string& name, int32_t value) { dict.SetIntValue(name, value); }

// "+" is a blank and "%XY" the byte XY; a "%" escape cut short by the end of the text is "?".
std::string FormDecode(const std::string& text) {
  // Gives -1 for a character that is no hex digit, which the caller tests before it combines two
  // digits.
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out.push_back(' ');
    } else if (text[i] != '%') {
      out.push_back(text[i]);
    } else if (i + 2 >= text.size()) {
      // In "a%4" the "%" is at 1 and the size is 3, so 1 + 2 reaches the end and the result is
      // "a?"; stopping here drops the lone "4".
      out.push_back('?');
      break;
    } else if (hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
      i += 2;
    } else {
      // Only the "%" is copied. The characters after it go through the loop in the normal way, so
      // "%zz" stays "%zz".
      out.push_back('%');
    }
  }
  return out;
}

// Letters, digits and -_.!~*'() stay, a blank is "+", every other byte "%XY" (upper case).
std::string FormEncode(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, because isalnum is undefined for negative values other than EOF and kHex needs
  // indexes from 0 to 15. "/" is 0x2F and becomes "%2F".
  for (unsigned char c : text) {
    if (std::isalnum(c) || std::string_view("-_.!~*'()").find(static_cast<char>(c)) !=
                               std::string_view::npos) {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

// A source that carries another address in a "url=" parameter yields that inner address, decoded
// from there to the end of the text: "p?url=a%2Fb.jpg" gives "a/b.jpg". Without the parameter the
// source itself is the thumbnail.
std::string Thumbnail(const FBMedia& media) {
  const size_t at = media.src.find("url=");
  if (at == std::string::npos) {
    return media.src;
  }
  return FormDecode(media.src.substr(at + 4));
}

// The text cut to its first `limit` UTF-16 units, with "..." appended, when it is longer.
std::string ShortenUtf16(const std::string& text, size_t limit) {
  if (ui::Utf16Length(text) <= limit) {
    return text;
  }
  // The cut is made in UTF-16 units, the same measure as the length test above. The dots come on
  // top of the limit: "Good morning" cut to 5 gives "Good ...", 8 units long.
  return ui::WideToUtf8(ui::Utf16Left(ui::Utf8ToWide(text), limit)) + "...";
}

// Scales a photo down to a width of 100 and keeps its proportions: 400 by 300 becomes 100 by 75,
// while 90 by 600 stays as it is. Dividing only when the width is above 100 also rules out a
// division by zero, and the 64-bit product keeps a large height from overflowing.
void SetPhotoSize(Dict& dict, const FBPhoto& photo, const std::string& suffix) {
  int32_t width = photo.width;
  int32_t height = photo.height;
  if (photo.width > 100) {
    width = 100;
    height = static_cast<int32_t>(static_cast<int64_t>(photo.height) * 100 / photo.width);
  }
  SetInt(dict, "photo_img_width" + suffix, width);
  SetInt(dict, "photo_img_height" + suffix, height);
}

// The variables shared by the activity, friend, link and video kinds. It must run after
// FillCommon, whose "id" it replaces with "1" while the post's id goes to "merge_id", and before a
// kind's own values, which may replace some of these.
void SetCommentBlock(Dict& dict, const FBUserRecord& user, const FBStreamPost& post,
                     const std::string& src_username) {
  SetInt(dict, "src_userid", Low32(user.id));
  Set(dict, "src_username", src_username);
  for (const char* name : {"comment", "forward_comment", "forward_comment4Show",
                           "forward_commentShort", "forward_commentShort4Show"}) {
    Set(dict, name, post.message);
  }
  Set(dict, "id", "1");
  Set(dict, "merge_id", post.post_id);
  for (const char* name : {"resource_id", "resource_userid", "resource_username"}) {
    Set(dict, name, "");
  }
}

// The person tagged in a friend activity; `url` null: no "source_usernurl" variable.
void SetTaggedPerson(Dict& dict, const FBTag& tag, const std::string& suffix,
                     const std::string* url) {
  SetInt(dict, "source_userid" + suffix, Low32(tag.id));
  Set(dict, "source_username" + suffix, tag.name);
  if (url != nullptr) {
    Set(dict, "source_usernurl" + suffix, *url);
  }
  // Built from the uncut id, unlike "source_userid", which holds just the low 32 bits.
  Set(dict, "source_profile" + suffix, ServiceSites::Instance().web_root + std::to_string(tag.id));
}

// Empty past the end of the list, so a friend story with more tags than media can still ask for an
// address.
std::string MediaHref(const FBStreamPost& post, size_t index) {
  const auto& media = post.attachment.media;
  return index < media.size() ? media[index].href : std::string();
}

// One photo of several; the shipped files write the photo's element only in its shown section,
// so that a story with fewer photos than its kind holds has no empty pictures.
void SetPhotoItem(Dict& dict, const FBMedia& item, const std::string& suffix) {
  dict.ShowSection("photo_item" + suffix);
  Set(dict, "photo_url" + suffix, item.href);
  Set(dict, "photo_pid" + suffix, item.photo.pid);
  Set(dict, "photo_aid" + suffix, item.photo.aid);
  Set(dict, "photo_head_img" + suffix, item.src);
  Set(dict, "photo_main_img" + suffix, item.src);
  Set(dict, "photo_big_img" + suffix, BaseTemplate::BigImageUrl(item.src));
  SetPhotoSize(dict, item.photo, suffix);
}

// One kind of story: its codes and how it fills the dictionary.
template <int kType, int kStype>
class Kind : public BaseTemplate {
 public:
  // MakeContent names the template file after this number and MakeBizKey puts it in the key, so a
  // changed number needs a renamed file and gives new keys.
  int GetStype() const override { return kStype; }
  int GetType() const override { return kType; }
};

// Besides the text, what a forward of the status needs, as the feed service's own status items
// carry it: the status's id (its post's number) and, when the post forwards a status (the
// attachment names it, "<owner>_<number>"), the "root" section with that status's author, id
// and text.
class StatusTemplate final : public Kind<5, 502> {
 public:
  bool Fill(const FBUserRecord&, const FBStreamPost& post, Dict& dict) const override {
    Set(dict, "status", post.message);
    // "12_34" gives "34". Without a "_", npos + 1 wraps to 0 and the whole id is used.
    Set(dict, "status_id", post.post_id.substr(post.post_id.find('_') + 1));
    const FBAttachment& a = post.attachment;
    const size_t underscore = a.fb_object_id.find('_');
    // "7_89" is split into the author "7" and the status "89"; an id without "_" cannot be split,
    // so the section stays hidden.
    if (a.fb_object_type == "status" && underscore != std::string::npos) {
      dict.ShowSection("root");
      Set(dict, "root_userid", a.fb_object_id.substr(0, underscore));
      Set(dict, "root_status_id", a.fb_object_id.substr(underscore + 1));
      Set(dict, "root_username", a.name);
      Set(dict, "root_status", a.description);
    }
    return true;
  }
};

// Takes its text from the attachment alone and needs no media; the post's message is not used.
class BlogTemplate final : public Kind<6, 601> {
 public:
  bool Fill(const FBUserRecord&, const FBStreamPost& post, Dict& dict) const override {
    Set(dict, "title", post.attachment.name);
    Set(dict, "summary", post.attachment.description);
    Set(dict, "url", post.attachment.href);
    return true;
  }
};

// Picks, at compile time, how PhotoTemplate numbers its photos: kMulti takes up to three, kMultiEx
// takes them all, and the others use the first one without a suffix.
enum class PhotoKind { kSingle, kMulti, kMultiEx, kTagged, kShare };

template <int kType, int kStype, PhotoKind kPhotoKind>
class PhotoTemplate final : public Kind<kType, kStype> {
 public:
  bool Fill(const FBUserRecord&, const FBStreamPost& post, Dict& dict) const override {
    const auto& media = post.attachment.media;
    // front() below needs an item. On false, MakeContent still expands the file, with just the
    // common variables.
    if (media.empty()) {
      return false;
    }
    const FBMedia& first = media.front();
    // The first tag stands for the actor, as in ClassifyStoryText, so the tagged person is the
    // second.
    if (kPhotoKind == PhotoKind::kTagged && post.description_tags.size() >= 2) {
      SetTaggedPerson(dict, post.description_tags[1], "", nullptr);
    }
    Set(dict, "upload_count", "1");
    Set(dict, "album_id", first.photo.aid);
    Set(dict, "album_name", post.attachment.name);
    Set(dict, "album_url", first.href);
    // A shared photo is titled by its attachment even when the post has a message; the other kinds
    // prefer the message and fall back on the attachment's name.
    const bool use_message = kPhotoKind != PhotoKind::kShare && !post.message.empty();
    Set(dict, "title", use_message ? post.message : post.attachment.name);
    switch (kPhotoKind) {
      case PhotoKind::kMulti:
        for (size_t i = 0; i < media.size() && i < 3; ++i) {
          // The suffixes run "", "2", "3". MakeStoryTemplate chooses this kind for at most three
          // media, so the limit drops none of them.
          SetPhotoItem(dict, media[i], i == 0 ? "" : std::to_string(i + 1));
        }
        break;
      case PhotoKind::kMultiEx:
        for (size_t i = 0; i < media.size(); ++i) {
          // Counts from "0", so the first photo has a suffix here, unlike in kMulti; the template
          // file must use the matching names.
          SetPhotoItem(dict, media[i], std::to_string(i));
        }
        break;
      default:
        Set(dict, "photo_id", first.photo.pid);
        Set(dict, "photo_head_img", first.src);
        Set(dict, "photo_main_img", first.src);
        Set(dict, "photo_big_img", BaseTemplate::BigImageUrl(first.src));
        Set(dict, "photo_url", first.href);
        SetPhotoSize(dict, first.photo, "");
        break;
    }
    if (kPhotoKind == PhotoKind::kShare) {
      const FBAttachment& a = post.attachment;
      Set(dict, "desurl", a.href);
      Set(dict, "summary", ShortenUtf16(a.caption, 50));
      Set(dict, "desname", a.name);
      if (!a.properties.empty()) {
        const std::string owner = std::to_string(first.photo.fbid);
        Set(dict, "source_userid", owner);
        Set(dict, "owneruid", owner);
        Set(dict, "source_username", a.properties.front().text);
        Set(dict, "ownername", a.properties.front().text);
        Set(dict, "source_userurl", a.properties.front().href);
      }
    }
    return true;
  }
};

using SinglePhotoTemplate = PhotoTemplate<7, 701, PhotoKind::kSingle>;
using MultiPhotoTemplate = PhotoTemplate<7, 702, PhotoKind::kMulti>;
using MultiPhotoExTemplate = PhotoTemplate<7, 703, PhotoKind::kMultiEx>;
using TaggedPhotoTemplate = PhotoTemplate<7, 704, PhotoKind::kTagged>;
using SharePhotoTemplate = PhotoTemplate<1, 103, PhotoKind::kShare>;

// "likes", "played" (tagged person from the second tag) and "updated", "changed" (from the
// only tag).
template <int kStype, bool kTagFromOnlyTag>
class ActivityTemplate final : public Kind<2, kStype> {
 public:
  bool Fill(const FBUserRecord& user, const FBStreamPost& post, Dict& dict) const override {
    // Comes before the media check, so a post without media still gets the comment variables.
    SetCommentBlock(dict, user, post, post.message);
    const auto& media = post.attachment.media;
    if (media.empty()) {
      return false;
    }
    const FBMedia& first = media.front();
    Set(dict, "summary", post.attachment.description);
    Set(dict, "thumb_fullurl", Thumbnail(first));
    Set(dict, "title", post.attachment.name);
    Set(dict, "url", first.href);
    Set(dict, "url4Show", first.href);
    Set(dict, "fb_url", first.href);
    Set(dict, "url_number", "");
    const auto& tags = post.description_tags;
    // The tag count must suit the kind: "updated" and "changed" name no person when there are two
    // tags, and "likes" and "played" name none when there is just one.
    if (kTagFromOnlyTag && tags.size() == 1) {
      SetTaggedPerson(dict, tags[0], "", &first.href);
    } else if (!kTagFromOnlyTag && tags.size() >= 2) {
      SetTaggedPerson(dict, tags[1], "", &first.href);
    }
    return true;
  }
};

using LikesTemplate = ActivityTemplate<201, false>;
using PlayedTemplate = ActivityTemplate<202, false>;
using UpdatedTemplate = ActivityTemplate<203, true>;
using ChangedTemplate = ActivityTemplate<204, true>;

// Shows up to three friends under the suffixes "", "1" and "2". Tag 0 is the actor, so the friend
// in tag i + 1 goes with media item i: tags[2] takes href1 and the suffix "1". Missing media is no
// failure here; the friend's address is then empty.
template <int kStype>
class BefriendKindTemplate final : public Kind<2, kStype> {
 public:
  bool Fill(const FBUserRecord& user, const FBStreamPost& post, Dict& dict) const override {
    SetCommentBlock(dict, user, post, post.message);
    Set(dict, "summary", post.attachment.description);
    Set(dict, "title", post.attachment.name);
    const auto& media = post.attachment.media;
    // With five media items the loop stops after three, since there are variables for no more than
    // that.
    const size_t shown = std::min<size_t>(media.size(), 3);
    for (size_t i = 0; i < shown; ++i) {
      const std::string n = i == 0 ? "" : std::to_string(i);
      Set(dict, "thumb_fullurl" + n, Thumbnail(media[i]));
      Set(dict, "url" + n, media[i].href);
      Set(dict, "url4Show", media[i].href);  // ends as the last item's address
      Set(dict, "url_number", "");
      Set(dict, "fb_url" + n, media[i].href);
    }
    const auto& tags = post.description_tags;
    const std::string href0 = MediaHref(post, 0);
    const std::string href1 = MediaHref(post, 1);
    const std::string href2 = MediaHref(post, 2);
    if (tags.size() >= 2) {
      SetTaggedPerson(dict, tags[1], "", &href0);
    }
    if (tags.size() >= 3) {
      SetTaggedPerson(dict, tags[2], "1", &href1);
    }
    if (tags.size() > 3) {
      SetTaggedPerson(dict, tags[3], "2", &href2);
    }
    return true;
  }
};

using BefriendTemplate = BefriendKindTemplate<205>;
using BefriendExTemplate = BefriendKindTemplate<206>;

class ShareLinkTemplate final : public Kind<1, 107> {
 public:
  bool Fill(const FBUserRecord& user, const FBStreamPost& post, Dict& dict) const override {
    const FBAttachment& a = post.attachment;
    // Tested before the comment block is set, so a link without media adds nothing to the common
    // variables.
    if (a.media.empty()) {
      return false;
    }
    SetCommentBlock(dict, user, post, post.message);
    // Replaces the full message that SetCommentBlock has just stored under this name; the
    // "forward_comment" variables keep the full text.
    Set(dict, "comment", ShortenUtf16(post.message, 5));
    Set(dict, "summary", ShortenUtf16(a.description, 50));
    Set(dict, "thumb_fullurl", Thumbnail(a.media.front()));
    Set(dict, "title", a.name);
    Set(dict, "desname", a.name);
    for (const char* name : {"url", "url4Show", "fb_url", "desurl"}) {
      Set(dict, name, a.href);
    }
    Set(dict, "url_number", "");
    Set(dict, "caption", a.caption);
    return true;
  }
};

class ShareVedioTemplate final : public Kind<1, 110> {
 public:
  bool Fill(const FBUserRecord& user, const FBStreamPost& post, Dict& dict) const override {
    const FBAttachment& a = post.attachment;
    if (a.media.empty()) {
      return false;
    }
    // Passes the user's name for "src_username", where the link, activity and friend kinds pass
    // the message.
    SetCommentBlock(dict, user, post, user.name);
    Set(dict, "summary", ShortenUtf16(a.description, 50));
    const std::string thumb = Thumbnail(a.media.front());
    Set(dict, "thumb_fullurl", thumb);
    Set(dict, "title", a.name);
    Set(dict, "videoname", a.name);
    for (const char* name : {"url", "url4Show", "fb_url"}) {
      Set(dict, name, a.href);
    }
    Set(dict, "url_number", "");
    Set(dict, "length", a.properties.empty() ? std::string() : a.properties.front().text);
    const FBVideo& video = a.media.front().video;
    Set(dict, "displayurl", video.display_url);
    // "sourceurl" and "thumbnailurl" are form-encoded, with "/" as "%2F", while "sd_src" and
    // "thumb_fullurl" hold the same addresses as they are. A template must take the form that fits
    // the place where it is used.
    Set(dict, "sourceurl", FormEncode(video.source_url));
    Set(dict, "sd_src", video.source_url);
    Set(dict, "owner", video.owner);
    Set(dict, "thumbnailurl", FormEncode(thumb));
    return true;
  }
};

// Looks at the first item alone and is false when there is none, so callers need no test for an
// empty list.
bool FirstMediaIs(const FBStreamPost& post, const char* type) {
  const auto& media = post.attachment.media;
  return !media.empty() && media.front().type == type;
}

}  // namespace

// Empty when the kind's file is missing or cannot be expanded. StreamPostToFeed does not treat
// that as a failure: the feed then has empty content.
std::string BaseTemplate::MakeContent(const FBUserRecord& user, const FBStreamPost& post) const {
  const std::string stype = std::to_string(GetStype());
  const std::filesystem::path path =
      std::filesystem::path(FBUserConfigInfo::Instance().GetDataPath()) / (stype + ".xml");
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    return {};
  }
  Dict dict(stype);
  // The shipped files write their namespace declaration from this variable.
  Set(dict, "feed_namespace", jwtalk::FeedNamespace());
  // This order matters: kinds that use SetCommentBlock replace the "id" set here, and the reverse
  // order would put the post's id back.
  FillCommon(user, post, dict);
  Fill(user, post, dict);  // expanded with whatever it set, whether or not it succeeded
  std::string out;
  // DO_NOT_STRIP keeps the file's blanks and line breaks. ctemplate caches a parsed file by name,
  // so a copy replaced after its first use is not seen until that cache reloads.
  if (!ctemplate::ExpandTemplate(path.string(), ctemplate::DO_NOT_STRIP, &dict, &out)) {
    return {};
  }
  return out;
}

bool BaseTemplate::FillCommon(const FBUserRecord& user, const FBStreamPost& post, Dict& dict) {
  // The template shows the time of the last update, while StreamPostToFeed puts the creation time
  // into the feed.
  SetInt(dict, "time", Low32(post.updated_time));
  Set(dict, "uid", std::to_string(user.id));
  Set(dict, "name", user.name);
  Set(dict, "tinyimg", user.pic_small);
  Set(dict, "profile", user.profile);
  Set(dict, "id", post.post_id);
  return true;
}

// Post "12_34" of kind 502 for user 7 gives "12_34_502_7", so the same post has a different key
// for another kind or user.
std::string BaseTemplate::MakeBizKey(const FBUserRecord& user, const FBStreamPost& post) const {
  return post.post_id + "_" + std::to_string(GetStype()) + "_" + std::to_string(user.id);
}

// Swaps what stands between the last "_" and the extension for "n": "1_2_s.jpg" has the head "1_2"
// and becomes "1_2_n.jpg".
std::string BaseTemplate::BigImageUrl(const std::string& url) {
  const size_t underscore = url.rfind('_');
  const std::string head = underscore == std::string::npos ? url : url.substr(0, underscore);
  return head + "_n" + url.substr(url.rfind('.'));  // no ".": substr throws out_of_range
}

// Reads the kind of story from the English sentence in the description, which must begin with the
// first tag's name and a blank. "Ann likes tea" with the actor "Ann" leaves "likes tea" and gives
// kLikes; "Annie likes tea" leaves "ie likes tea" and gives kNone.
StoryTextKind ClassifyStoryText(const FBStreamPost& post) {
  if (post.description_tags.empty()) {
    return StoryTextKind::kNone;
  }
  const std::string& actor = post.description_tags.front().name;
  if (post.description.compare(0, actor.size(), actor) != 0) {
    return StoryTextKind::kNone;
  }
  std::string rest = post.description.substr(actor.size());
  if (rest.empty() || rest.front() != ' ') {
    return StoryTextKind::kNone;
  }
  rest.erase(0, 1);
  // Tested before the single words because these phrases span several: "Ann and Bob are now
  // friends." leaves "and Bob are now friends.", whose first word would match nothing.
  if (rest.starts_with("is now friends with") || rest.find("now friends.") != std::string::npos) {
    // The count includes the actor, so kBefriendEx starts at the actor and four others.
    return post.description_tags.size() > 4 ? StoryTextKind::kBefriendEx
                                            : StoryTextKind::kBefriend;
  }
  if (!rest.empty() && rest.front() == ' ') {
    return StoryTextKind::kNone;
  }
  // When no blank follows, find gives npos and substr takes all of the rest, so a one-word text is
  // matched too.
  const std::string word = rest.substr(0, rest.find(' '));
  if (word == "likes") return StoryTextKind::kLikes;
  if (word == "played") return StoryTextKind::kPlayed;
  if (word == "updated") return StoryTextKind::kUpdated;
  if (word == "changed") return StoryTextKind::kChanged;
  return StoryTextKind::kNone;
}

// Picks the kind from the post's type and, where one type covers several kinds, from the
// attachment or the wording. Null means that no kind fits, and StreamPostToFeed then answers
// false. The order of the tests within a case decides which kind wins.
std::unique_ptr<BaseTemplate> MakeStoryTemplate(const FBStreamPost& post) {
  const FBAttachment& a = post.attachment;
  switch (post.type) {
    case 46:
      if (FirstMediaIs(post, "photo")) {
        // Three media give the kind 702 and four give 703, as the first has variables for three
        // photos only.
        if (a.media.size() > 3) {
          return std::make_unique<MultiPhotoExTemplate>();
        }
        return std::make_unique<MultiPhotoTemplate>();
      }
      if (FirstMediaIs(post, "video")) {
        return std::make_unique<ShareVedioTemplate>();
      }
      // Reached when the first item is neither photo nor video. Other media or a place rule out a
      // plain status, which could not show them.
      if (!a.media.empty() || post.place_id != 0 || !post.place.empty()) {
        return nullptr;
      }
      return std::make_unique<StatusTemplate>();
    case 247:
      return std::make_unique<SinglePhotoTemplate>();
    case 80:
      // The attachment's own type goes first, so an attached "photo" is a photo share whatever its
      // first media item is.
      if (a.fb_object_type == "photo") {
        return std::make_unique<SharePhotoTemplate>();
      }
      if (a.fb_object_type == "video" || FirstMediaIs(post, "video")) {
        return std::make_unique<ShareVedioTemplate>();
      }
      if (a.media.empty() || FirstMediaIs(post, "link")) {
        return std::make_unique<ShareLinkTemplate>();
      }
      return nullptr;
    case 65:
      return std::make_unique<TaggedPhotoTemplate>();
    case 66:
      return std::make_unique<BlogTemplate>();
    case 128:
      return std::make_unique<ShareVedioTemplate>();
    case 0:
      // Types 0 and 8 accept different wordings: a "likes" text under type 8, or a friendship text
      // under type 0, gives null.
      switch (ClassifyStoryText(post)) {
        case StoryTextKind::kLikes:
          return std::make_unique<LikesTemplate>();
        case StoryTextKind::kPlayed:
          return std::make_unique<PlayedTemplate>();
        case StoryTextKind::kUpdated:
          return std::make_unique<UpdatedTemplate>();
        case StoryTextKind::kChanged:
          return std::make_unique<ChangedTemplate>();
        default:
          return nullptr;
      }
    case 8:
      switch (ClassifyStoryText(post)) {
        case StoryTextKind::kBefriend:
          return std::make_unique<BefriendTemplate>();
        case StoryTextKind::kBefriendEx:
          return std::make_unique<BefriendExTemplate>();
        default:
          return nullptr;
      }
    default:
      return nullptr;
  }
}

// Splits the post id at its first "_": "12_34" gives the owner "12", the number "34" and a link
// ending in "12/posts/34". An id without "_" is turned down before the feed is touched; on a later
// false the feed already holds some new values, so the result must be checked before the feed is
// used.
bool StreamPostToFeed(const FBUserRecord& user, const FBStreamPost& post, jwtalk::Feed& feed) {
  const size_t underscore = post.post_id.find('_');
  if (post.post_id.empty() || underscore == std::string::npos) {
    return false;
  }
  const std::string owner = post.post_id.substr(0, underscore);
  const std::string number = post.post_id.substr(underscore + 1);
  feed.link = ServiceSites::Instance().web_root + owner + "/posts/" + number;
  // An id such as "12_" ends here, before the number is parsed.
  if (number.empty()) {
    return false;
  }
  feed.id = ParseDecimalId(number);
  feed.actor = NegatedUserId(post.source_id);
  feed.time = Low32(post.created_time);
  feed.typen.clear();
  feed.stypen.clear();
  feed.icon.clear();
  feed.resource = number;
  feed.SetTemplate("");
  feed.SetHtmlTemplate("");
  feed.replycount = post.comments.count;
  feed.likescount = post.likes.count;
  feed.sharecount = static_cast<int32_t>(post.share_count);
  feed.unread = true;
  feed.starred = false;
  feed.liked = post.likes.user_likes;
  feed.canlike = post.likes.can_like;
  // Taken from the first item alone. Without media, `aid`, `pid` and `fbid` stay as the caller
  // passed them.
  if (!post.attachment.media.empty()) {
    const FBPhoto& photo = post.attachment.media.front().photo;
    feed.aid = photo.aid;
    feed.pid = photo.pid;
    // The id's text form is preferred; the number is used when there is no text, and a 0 counts as
    // no id.
    if (!photo.fbid_text.empty()) {
      feed.fbid = photo.fbid_text;
    } else if (photo.fbid != 0) {
      feed.fbid = std::to_string(photo.fbid);
    }
  }
  // Decides the codes, the content and the key below, which all come from this one object and so
  // agree with each other.
  const std::unique_ptr<BaseTemplate> kind = MakeStoryTemplate(post);
  if (!kind) {
    return false;
  }
  feed.stype = kind->GetStype();
  feed.type = kind->GetType();
  feed.content = kind->MakeContent(user, post);
  feed.biz = kind->MakeBizKey(user, post);
  feed.offline = true;
  return true;
}

}  // namespace kerv
