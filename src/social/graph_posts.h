#pragma once

// Writing to the service: a wall post, a comment and a shared link. Blocking; never on the UI
// thread.

#include <string>

namespace jwtalk {
class Feed;
}

namespace kerv {

// True when the service answered with a post id.
bool PostToFeed(const std::string& profile_id, const std::string& access_token,
                const std::string& message);

// True when the service answered with a comment id.
bool PostComment(const jwtalk::Feed& feed, const std::string& access_token,
                 const std::string& comment);

// True when the service accepted the link; a service or REST error answers false.
bool PostLinkShare(const std::string& user_id, const std::string& access_token,
                   const std::string& link, const std::string& comment);

}  // namespace kerv
