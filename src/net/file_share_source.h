#pragma once

#include "net/file_share_http.h"
#include "net/file_share_manifest.h"
#include "net/unique_fd.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace net {

// What the sending side serves: exactly the items of its manifest, each from the local path
// this side chose for it. A request names an item by its number; no path in a request is ever
// opened as given. Inside a folder only regular files are served, reached segment by segment
// without following any link.
class FileShareSource {
 public:
  // paths[i] is the local file or folder of manifest item i.
  FileShareSource(FileShareManifest manifest, std::vector<std::string> paths);

  // The manifest with each folder's size filled in, as it is offered.
  [[nodiscard]] const FileShareManifest& manifest() const { return manifest_; }

  // The answer to a request: a status, and for 200 either an open file and its size or the
  // text of a listing.
  struct Body {
    int status = 404;
    UniqueFd file;
    uint64_t size = 0;
    std::string text;
  };
  [[nodiscard]] Body Serve(const ShareRequest& request) const;

  // The regular files below a folder, depth first, links and other entries left out.
  [[nodiscard]] static std::optional<std::vector<ListingEntry>> ListFolder(const std::string& path);

 private:
  FileShareManifest manifest_;
  std::vector<std::string> paths_;
};

}  // namespace net
