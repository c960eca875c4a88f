#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace net {

// Names and paths as a file-share peer gives them, checked before anything on this side is made
// or opened from them.

// The last part of an item's name (the text after the last "/", "\" or ":"); nullopt when that
// part is empty, "." or "..", or holds a control character.
[[nodiscard]] std::optional<std::string> SafeItemName(std::string_view name);

// The segments of a path inside a shared folder ("a/b/c.txt"); nullopt for an absolute path, an
// empty, "." or ".." segment, a "\" or a control character anywhere.
[[nodiscard]] std::optional<std::vector<std::string>> SafeRelativePath(std::string_view path);

// The segments joined with "/", as a folder's file is named to the user.
[[nodiscard]] std::string JoinPath(const std::vector<std::string>& segments);

// The n-th other name for a taken one: the stem, "-", n and the extension ("a.txt" and 2 give
// "a-2.txt", "photos" and 1 "photos-1"); n = 0 gives the name itself. A leading dot starts no
// extension (".profile" gives ".profile-1").
[[nodiscard]] std::string NumberedName(std::string_view name, int n);

// Percent-encoding of one path segment for a request line or a listing: every byte outside the
// unreserved set of RFC 3986 is encoded, so "/" inside a name cannot split it.
[[nodiscard]] std::string PercentEncodeSegment(std::string_view segment);
// nullopt for a malformed escape.
[[nodiscard]] std::optional<std::string> PercentDecode(std::string_view text);

}  // namespace net
