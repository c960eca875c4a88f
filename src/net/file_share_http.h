#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace net {

// The HTTP/1.1 a file-share session speaks over its stream: the receiver asks for one item at a
// time with a GET, the sender answers 200 with the bytes or an error status with none.
//   /{index}                     a file
//   /{index}?width=W&height=H    a picture (the sender may serve it at another size)
//   /{index}/                    a folder's listing
//   /{index}/{path}              a file inside a folder, its segments percent-encoded

// The longest head either side reads; a longer one fails the session.
inline constexpr std::size_t kMaxHttpHead = 8 * 1024;
// The longest folder listing a receiver reads.
inline constexpr std::size_t kMaxListing = 8 * 1024 * 1024;

struct ShareRequest {
  enum Kind { kFile, kImage, kListing, kFolderFile };
  Kind kind = kFile;
  std::size_t index = 0;
  int width = 0;
  int height = 0;
  std::vector<std::string> path;  // kFolderFile: the checked segments
};

[[nodiscard]] std::string FormatRequest(const ShareRequest& request);

// The request in a complete head (up to and with the blank line), or the status to refuse it
// with: 405 for a method other than GET, 400 for a target of no form above or an unsafe path.
struct ParsedRequest {
  std::optional<ShareRequest> request;
  int refusal = 0;
};
[[nodiscard]] ParsedRequest ParseRequest(std::string_view head);

[[nodiscard]] std::string FormatResponseHead(int status, uint64_t content_length);

// A response head's status and length; nullopt when malformed, or a 200 without a length.
struct ResponseHead {
  int status = 0;
  uint64_t content_length = 0;
};
[[nodiscard]] std::optional<ResponseHead> ParseResponseHead(std::string_view head);

// Where a head ends in what was read so far (the offset after the blank line), 0 when not yet.
[[nodiscard]] std::size_t FindHeadEnd(std::string_view data);

// A folder's listing: one UTF-8 line per file, its size, a TAB and its percent-encoded path.
struct ListingEntry {
  uint64_t size = 0;
  std::vector<std::string> path;
};
[[nodiscard]] std::string FormatListing(const std::vector<ListingEntry>& entries);
// nullopt for a malformed line, an unsafe path, or sizes that do not add up to folder_size.
[[nodiscard]] std::optional<std::vector<ListingEntry>> ParseListing(std::string_view text,
                                                                    uint64_t folder_size);

}  // namespace net
