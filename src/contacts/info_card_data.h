#pragma once

#include <string>
#include <vector>

namespace contacts {

// What the social network's hover-card page tells about a friend. The lists of one kind are
// parallel: entry i of each belongs to the same network or album.
struct InfoCardData {
  int owner = 0;
  std::vector<std::string> network_names;
  std::vector<std::string> network_urls;
  std::string note_title;
  std::string note_url;
  std::string note_text;
  std::vector<std::string> album_titles;
  std::vector<std::string> album_images;
  std::vector<std::string> album_pages;

  [[nodiscard]] bool HasNoteOrAlbums() const {
    return !note_title.empty() || !note_text.empty() || !album_images.empty();
  }
};

}  // namespace contacts
