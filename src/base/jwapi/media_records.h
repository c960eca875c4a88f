#pragma once

#include "base/photo_downloader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace net {
class XmlElement;
}

namespace jwapi {

using jwbase::PhotoStruct;

// One album as "photos.getAlbums" lists it; error 0 for a valid record.
struct AlbumInfo {
  int error = 0;
  std::string error_msg;
  int64_t aid = 0;
  std::string url;  // the cover picture
  int64_t uid = 0;
  std::string name;
  std::string create_time;
  std::string update_time;
  std::string description;
  std::string location;
  int size = 0;
  int visible = 0;
  int comment_count = 0;  // "comment_cout" in the reply
  int type = 0;
};

// A note with its comments as "blog.get" gives it.
struct BlogStruct {
  struct Entry {
    int64_t id = 0;
    int64_t uid = 0;
    std::string name;
    std::string headurl;
    std::string time;
    std::string content;
    bool is_whisper = false;
  };

  int error = 0;
  std::string error_msg;
  int64_t id = 0;
  int64_t uid = 0;
  std::string name;
  std::string headurl;
  std::string time;
  std::string content;  // the note's HTML
  int view_count = 0;
  int visible = 0;  // "visable" in the reply
  std::vector<Entry> comments;
};

// The readers of the three replies. A root named "error_response" gives one record with its
// error; otherwise each "album" or "photo" element (the first found depth first, then its
// following siblings of that name) gives one record, in reply order, when anything was read from
// it. A field whose element is missing keeps its default; a number that does not read leaves
// its field as it was.
void ReadAlbumsReply(const net::XmlElement& reply, std::vector<AlbumInfo>& albums);
void ReadPhotosReply(const net::XmlElement& reply, std::vector<PhotoStruct>& photos);
// True when an error or a "blog" element was read into `blog`.
bool ReadBlogReply(const net::XmlElement& reply, BlogStruct& blog);

}  // namespace jwapi
