/*
 * Turns share requests, response heads and folder listings into text and parses them back, keeping
 * no state between calls. A malformed target, length or listing line refuses the whole text
 * instead of being skipped. Numbers go through ParseDecimal and paths through DecodePath, which
 * serves request targets and listing lines alike. FindHeadEnd tells a reader when it holds a
 * complete head for ParseRequest or ParseResponseHead.
 */
#include "net/file_share_http.h"

#include "net/decimal.h"
#include "net/file_share_paths.h"

#include <cctype>

namespace net {
namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The casts matter: tolower is undefined for a negative char other than EOF.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

std::string EncodePath(const std::vector<std::string>& segments) {
  std::string encoded;
  for (const auto& segment : segments) {
    if (!encoded.empty()) {
      encoded += '/';
    }
    encoded += PercentEncodeSegment(segment);
  }
  return encoded;
}

// The checked segments of an encoded path: each decoded on its own, so an encoded "/" stays
// inside its segment and is then refused there.
std::optional<std::vector<std::string>> DecodePath(std::string_view encoded) {
  // The split comes before the decoding, so that only a literal "/" separates segments.
  auto raw = SafeRelativePath(encoded);
  if (!raw) {
    return std::nullopt;
  }
  std::vector<std::string> segments;
  for (const auto& segment : *raw) {
    auto decoded = PercentDecode(segment);
    if (!decoded || decoded->find('/') != std::string::npos) {
      return std::nullopt;
    }
    segments.push_back(std::move(*decoded));
  }
  // A decoded segment must pass the same check: "%2E%2E" is ".." too.
  for (const auto& segment : segments) {
    // No "/" is left in a decoded segment, so this checks it as a path of one part. It also
    // catches a backslash or control character that was escaped, such as "%5C" or "%0A".
    if (!SafeRelativePath(segment)) {
      return std::nullopt;
    }
  }
  return segments;
}

// The index comes first, and the character after its digits picks the form: none for a file, "?"
// for a picture, "/" for a listing or a file in a folder.
std::optional<ShareRequest> ParseTarget(std::string_view target) {
  if (target.empty() || target.front() != '/') {
    return std::nullopt;
  }
  target.remove_prefix(1);
  // With digits alone this is npos, and the substr below then takes the whole text. Without a
  // leading digit it is 0, and ParseDecimal refuses the empty text.
  const auto digits_end = target.find_first_not_of("0123456789");
  auto index = ParseDecimal<std::size_t>(target.substr(0, digits_end));
  if (!index) {
    return std::nullopt;
  }
  ShareRequest request;
  request.index = *index;
  if (digits_end == std::string_view::npos) {
    return request;
  }
  auto rest = target.substr(digits_end);
  if (rest.front() == '?') {
    constexpr std::string_view kWidth = "?width=";
    constexpr std::string_view kHeight = "&height=";
    const auto height_at = rest.find(kHeight);
    if (rest.substr(0, kWidth.size()) != kWidth || height_at == std::string_view::npos) {
      return std::nullopt;
    }
    // In "?width=640&height=480" height_at is 10, so the width is the 3 characters from 7 and the
    // height starts at 18. The matched prefix holds no "&", so height_at is at least 7 and the
    // subtraction cannot wrap.
    auto width = ParseDecimal<int>(rest.substr(kWidth.size(), height_at - kWidth.size()));
    auto height = ParseDecimal<int>(rest.substr(height_at + kHeight.size()));
    if (!width || !height) {
      return std::nullopt;
    }
    request.kind = ShareRequest::kImage;
    request.width = *width;
    request.height = *height;
    return request;
  }
  if (rest.front() != '/') {
    return std::nullopt;
  }
  rest.remove_prefix(1);
  // "/3/" asks for the listing of item 3. This must come before DecodePath, which refuses an empty
  // path.
  if (rest.empty()) {
    request.kind = ShareRequest::kListing;
    return request;
  }
  auto path = DecodePath(rest);
  if (!path) {
    return std::nullopt;
  }
  request.kind = ShareRequest::kFolderFile;
  request.path = std::move(*path);
  return request;
}

const char* ReasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    default:
      return "Internal Server Error";
  }
}

}  // namespace

// The inverse of ParseTarget, with the fixed parts of a request around it. Only the fields that
// belong to the kind are used.
std::string FormatRequest(const ShareRequest& request) {
  std::string target = "/" + std::to_string(request.index);
  switch (request.kind) {
    case ShareRequest::kFile:
      break;
    case ShareRequest::kImage:
      target +=
          "?width=" + std::to_string(request.width) + "&height=" + std::to_string(request.height);
      break;
    case ShareRequest::kListing:
      target += "/";
      break;
    case ShareRequest::kFolderFile:
      target += "/" + EncodePath(request.path);
      break;
  }
  return "GET " + target + " HTTP/1.1\r\nHost: peer\r\n\r\n";
}

// Only the request line is examined; the header lines after it are ignored. Its shape is checked
// before its method, so a broken line gets 400 whatever its method.
ParsedRequest ParseRequest(std::string_view head) {
  const auto line_end = head.find("\r\n");
  const auto line = head.substr(0, line_end);
  const auto first_space = line.find(' ');
  const auto last_space = line.rfind(' ');
  // Equal first and last spaces mean that the target or the version is missing. The npos tests
  // come first because the substr after them relies on a found space.
  if (line_end == std::string_view::npos || first_space == std::string_view::npos ||
      first_space == last_space || line.substr(last_space + 1).substr(0, 5) != "HTTP/") {
    return {std::nullopt, 400};
  }
  // The comparison is case-sensitive, so "get" is answered with 405 too.
  if (line.substr(0, first_space) != "GET") {
    return {std::nullopt, 405};
  }
  auto request = ParseTarget(line.substr(first_space + 1, last_space - first_space - 1));
  if (!request) {
    return {std::nullopt, 400};
  }
  return {std::move(request), 0};
}

std::string FormatResponseHead(int status, uint64_t content_length) {
  return "HTTP/1.1 " + std::to_string(status) + " " + ReasonPhrase(status) +
         "\r\nContent-Length: " + std::to_string(content_length) + "\r\n\r\n";
}

std::optional<ResponseHead> ParseResponseHead(std::string_view head) {
  auto line_end = head.find("\r\n");
  if (line_end == std::string_view::npos || head.substr(0, 5) != "HTTP/") {
    return std::nullopt;
  }
  const auto status_line = head.substr(0, line_end);
  const auto space = status_line.find(' ');
  if (space == std::string_view::npos) {
    return std::nullopt;
  }
  // In "HTTP/1.1 200 OK" the space is at 8 and the status is the 3 characters from 9. A shorter
  // number brings its following space along and is refused.
  auto status = ParseDecimal<int>(status_line.substr(space + 1, 3));
  if (!status) {
    return std::nullopt;
  }
  ResponseHead parsed;
  parsed.status = *status;
  bool has_length = false;
  auto rest = head.substr(line_end + 2);
  while (!rest.empty()) {
    line_end = rest.find("\r\n");
    const auto line = rest.substr(0, line_end);
    // A last line without a line break is still parsed, and the empty rest then ends the loop.
    rest = line_end == std::string_view::npos ? std::string_view() : rest.substr(line_end + 2);
    // The blank line ends the headers, so body bytes behind it in head are not looked at.
    if (line.empty()) {
      break;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) {
      return std::nullopt;
    }
    if (EqualsNoCase(Trim(line.substr(0, colon)), "Content-Length")) {
      auto length = ParseDecimal<uint64_t>(Trim(line.substr(colon + 1)));
      // A repeated length is accepted only when it has the same value; two different ones would
      // leave the end of the body undecided.
      if (!length || (has_length && *length != parsed.content_length)) {
        return std::nullopt;
      }
      parsed.content_length = *length;
      has_length = true;
    }
  }
  // Other statuses may omit the length, which then stays 0.
  if (parsed.status == 200 && !has_length) {
    return std::nullopt;
  }
  return parsed;
}

std::size_t FindHeadEnd(std::string_view data) {
  const auto at = data.find("\r\n\r\n");
  // 0 can stand for "not yet" because a found end is at least 4.
  return at == std::string_view::npos ? 0 : at + 4;
}

std::string FormatListing(const std::vector<ListingEntry>& entries) {
  std::string text;
  for (const auto& entry : entries) {
    text += std::to_string(entry.size);
    text += '\t';
    text += EncodePath(entry.path);
    text += '\n';
  }
  return text;
}

// An empty text is a valid listing of no files, but only for a folder_size of 0.
std::optional<std::vector<ListingEntry>> ParseListing(std::string_view text, uint64_t folder_size) {
  if (text.size() > kMaxListing) {
    return std::nullopt;
  }
  std::vector<ListingEntry> entries;
  uint64_t total = 0;
  while (!text.empty()) {
    const auto line_end = text.find('\n');
    // The last line needs its line break too, so a listing cut off inside a line is refused.
    if (line_end == std::string_view::npos) {
      return std::nullopt;
    }
    const auto line = text.substr(0, line_end);
    text.remove_prefix(line_end + 1);
    const auto tab = line.find('\t');
    if (tab == std::string_view::npos) {
      return std::nullopt;
    }
    auto size = ParseDecimal<uint64_t>(line.substr(0, tab));
    auto path = DecodePath(line.substr(tab + 1));
    // total never exceeds folder_size, so the subtraction cannot wrap, while adding first could
    // overflow. With a folder of 100 and 70 already listed, a size of 30 passes and 31 is refused.
    if (!size || !path || *size > folder_size - total) {
      return std::nullopt;
    }
    total += *size;
    entries.push_back({*size, std::move(*path)});
  }
  if (total != folder_size) {
    return std::nullopt;
  }
  return entries;
}

}  // namespace net
