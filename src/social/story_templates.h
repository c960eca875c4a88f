#pragma once

// Turns a stream post of the service into a `Feed`, the same record the feed service
// delivers: a story kind is chosen for the post, a template dictionary is filled from the post
// and its author, and the kind's template file ("<stype>.xml" in the data folder) is expanded
// into the feed's XML content. Runs on the worker thread of the request that read the posts.

#include <cstdint>
#include <memory>
#include <string>

#include "social/fb_records.h"

namespace ctemplate {
class TemplateDictionary;
}  // namespace ctemplate

namespace jwtalk {
class Feed;
}  // namespace jwtalk

namespace kerv {

enum class StoryTextKind { kNone, kLikes, kPlayed, kBefriend, kBefriendEx, kUpdated, kChanged };

class BaseTemplate {
 public:
  virtual ~BaseTemplate() = default;

  // Sets the kind's variables; false when the post lacks what the kind needs.
  virtual bool Fill(const FBUserRecord& user, const FBStreamPost& post,
                    ctemplate::TemplateDictionary& dict) const = 0;
  [[nodiscard]] virtual int GetStype() const = 0;
  [[nodiscard]] virtual int GetType() const = 0;

  // The expanded XML content; empty when the kind's template file is missing or does not load.
  [[nodiscard]] std::string MakeContent(const FBUserRecord& user, const FBStreamPost& post) const;
  static bool FillCommon(const FBUserRecord& user, const FBStreamPost& post,
                         ctemplate::TemplateDictionary& dict);
  [[nodiscard]] std::string MakeBizKey(const FBUserRecord& user, const FBStreamPost& post) const;
  // The address of the larger picture: the part from the last "_" to the last "." becomes
  // "_n". Throws std::out_of_range for an address without ".".
  [[nodiscard]] static std::string BigImageUrl(const std::string& url);
};

[[nodiscard]] StoryTextKind ClassifyStoryText(const FBStreamPost& post);
[[nodiscard]] std::unique_ptr<BaseTemplate> MakeStoryTemplate(const FBStreamPost& post);

// Fills `feed` (default-constructed by the caller); false when no kind fits or the post id is
// unusable. A post id whose number part is not decimal throws Json::LogicError and a picture
// address without "." std::out_of_range: the caller skips that post.
bool StreamPostToFeed(const FBUserRecord& user, const FBStreamPost& post, jwtalk::Feed& feed);

}  // namespace kerv
