/*
 * Checks the text rules of file sharing with no network or disk: which item names and folder paths
 * are accepted, how request heads, response heads and folder listings are read, and which kind
 * number a mix of items gets. Where a formatter exists, its output goes straight into the matching
 * parser, so the two must agree; hand-written text covers malformed input. The tests share no
 * state and can run in any order.
 */
#include "net/file_share_paths.h"

#include "net/file_share_http.h"
#include "net/file_share_manifest.h"

#include <gtest/gtest.h>

namespace {

// A directory in front of a name is dropped, not refused: slash, backslash and a drive colon all
// end it, so "c:evil" keeps "evil". What is left then decides: an empty part, a dot, two dots or a
// control character refuses the name.
TEST(FileSharePaths, ItemNamesKeepTheirLastPartAndRefuseTheRest) {
  struct Case {
    const char* given;
    const char* kept;  // nullptr: refused
  };
  const Case kCases[] = {
      {"a.txt", "a.txt"},
      {"../../etc/passwd", "passwd"},
      {"C:\\Users\\me\\photo.png", "photo.png"},
      {"/abs/dir/报告 最终.doc", "报告 最终.doc"},
      {"c:evil", "evil"},
      {"", nullptr},
      {"dir/", nullptr},
      {"..", nullptr},
      {"a/..", nullptr},
      {".", nullptr},
      {"bad\nname", nullptr},
      {"tab\there", nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.given);
    auto kept = net::SafeItemName(c.given);
    if (c.kept == nullptr) {
      EXPECT_FALSE(kept);
    } else {
      EXPECT_EQ(kept.value_or("(refused)"), c.kept);
    }
  }
}

// Nothing is trimmed here, unlike item names: one bad part refuses the whole path. A backslash is
// refused outright, not read as a separator, and the control characters include 0x7f.
TEST(FileSharePaths, FolderPathsRefuseEveryWayOut) {
  EXPECT_EQ(net::SafeRelativePath("a/b c/文件.txt"),
            (std::vector<std::string>{"a", "b c", "文件.txt"}));
  for (const char* path : {"../x", "/etc/passwd", "a/../../b", "a//b", "a/./b", "a/", "", "a\\b",
                           "..\\x", "a/b\x01", "a/\x7f"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(net::SafeRelativePath(path));
  }
}

// Only the last dot starts the extension, so "a.tar.gz" with 1 gives "a.tar-1.gz"; a dot in first
// place starts none. Number 0 leaves the name alone.
TEST(FileSharePaths, TakenNamesAreNumberedBeforeTheExtension) {
  EXPECT_EQ(net::NumberedName("a.txt", 0), "a.txt");
  EXPECT_EQ(net::NumberedName("a.txt", 2), "a-2.txt");
  EXPECT_EQ(net::NumberedName("photos", 1), "photos-1");
  EXPECT_EQ(net::NumberedName("a.tar.gz", 1), "a.tar-1.gz");
  EXPECT_EQ(net::NumberedName(".profile", 1), ".profile-1");
}

TEST(FileShareHttp, RequestsOfEveryFormSurviveTheWire) {
  net::ShareRequest file;
  file.index = 3;
  net::ShareRequest image;
  image.kind = net::ShareRequest::kImage;
  image.index = 0;
  image.width = 640;
  image.height = 480;
  net::ShareRequest listing;
  listing.kind = net::ShareRequest::kListing;
  listing.index = 12;
  net::ShareRequest inside;
  inside.kind = net::ShareRequest::kFolderFile;
  inside.index = 1;
  // A space, percent sign, hash or question mark would break the request line or be read as URL
  // syntax unless escaped, so the parts must come back exactly as given.
  inside.path = {"sub dir", "100%", "照片#1?.jpg"};
  for (const auto& sent : {file, image, listing, inside}) {
    const auto head = net::FormatRequest(sent);
    SCOPED_TRACE(head);
    EXPECT_EQ(net::FindHeadEnd(head), head.size());
    auto parsed = net::ParseRequest(head);
    ASSERT_TRUE(parsed.request);
    EXPECT_EQ(parsed.request->kind, sent.kind);
    EXPECT_EQ(parsed.request->index, sent.index);
    EXPECT_EQ(parsed.request->width, sent.width);
    EXPECT_EQ(parsed.request->height, sent.height);
    EXPECT_EQ(parsed.request->path, sent.path);
  }
}

TEST(FileShareHttp, MalformedAndUnsafeRequestsAreRefusedWithTheirStatus) {
  struct Case {
    const char* line;
    int status;
  };
  // Escaped text is held to the same rules as plain text, so %2E%2E is refused like two dots.
  const Case kCases[] = {
      {"POST /0 HTTP/1.1", 405},
      {"PUT /0/a HTTP/1.1", 405},
      {"GET /x HTTP/1.1", 400},
      {"GET 0 HTTP/1.1", 400},
      {"GET /0x HTTP/1.1", 400},
      {"GET /0/../x HTTP/1.1", 400},
      {"GET /0/%2E%2E/x HTTP/1.1", 400},
      {"GET /0/a%2F..%2F..%2Fb HTTP/1.1", 400},
      {"GET /0//etc/passwd HTTP/1.1", 400},
      {"GET /0/a%5Cb HTTP/1.1", 400},
      {"GET /0/a%00 HTTP/1.1", 400},
      {"GET /0/a%2 HTTP/1.1", 400},
      {"GET /0?width=1 HTTP/1.1", 400},
      {"GET /99999999999999999999999 HTTP/1.1", 400},
      {"GET /0", 400},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    // The blank line completes the head, so a refusal comes from the request line and not from a
    // missing end.
    auto parsed = net::ParseRequest(std::string(c.line) + "\r\n\r\n");
    EXPECT_FALSE(parsed.request);
    EXPECT_EQ(parsed.refusal, c.status);
  }
}

TEST(FileShareHttp, ResponseHeadsNeedOneLengthFor200) {
  auto ok = net::ParseResponseHead(net::FormatResponseHead(200, 52428800));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
  EXPECT_EQ(ok->content_length, 52428800u);
  // Lower case and a second space show that the header name matches in any case and that blanks
  // before the value are skipped. Cut to 32 bits, the length would read 705032704.
  auto big = net::ParseResponseHead("HTTP/1.1 200 OK\r\ncontent-length:  5000000000\r\n\r\n");
  ASSERT_TRUE(big);
  EXPECT_EQ(big->content_length, 5000000000u);  // past 4 GiB stays exact
  auto missing = net::ParseResponseHead("HTTP/1.1 404 Not Found\r\n\r\n");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  for (const char* head : {"HTTP/1.1 200 OK\r\n\r\n",
                           "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n",
                           "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n",
                           "HTTP/1.1 200 OK\r\nContent-Length\r\n\r\n", "SSH-2.0\r\n\r\n"}) {
    SCOPED_TRACE(head);
    EXPECT_FALSE(net::ParseResponseHead(head));
  }
}

TEST(FileShareHttp, ListingsRoundTripAndMustStayInsideTheirFolder) {
  const std::vector<net::ListingEntry> entries = {
      {10, {"a b.txt"}}, {0, {"空", "文件.txt"}}, {32, {"x", "y", "z%#?.bin"}}};
  const auto text = net::FormatListing(entries);
  // The sizes must add up to the offered folder size: 10 + 0 + 32 = 42.
  auto parsed = net::ParseListing(text, 42);
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ((*parsed)[i].size, entries[i].size);
    EXPECT_EQ((*parsed)[i].path, entries[i].path);
  }
  struct Case {
    std::string text;
    uint64_t folder_size;
  };
  // Rows with an unsafe path still add up to the offer, so the sum cannot be what refuses them.
  // The last row is one byte longer than kMaxListing.
  const Case kRefused[] = {
      {"1\t../x\n", 1},
      {"1\t/etc/passwd\n", 1},
      {"1\ta/../../b\n", 1},
      {"1\t%2E%2E/b\n", 1},
      {"1\ta\\b\n", 1},
      {"1\ta\n", 2},                           // sums short of the offer
      {"18446744073709551615\ta\n1\tb\n", 1},  // a length past the offer, no wrap
      {"1\ta", 1},                             // an unfinished line
      {"x\ta\n", 1},
      {"1 a\n", 1},
      {std::string(net::kMaxListing + 1, '\n'), 0},
  };
  for (const auto& c : kRefused) {
    SCOPED_TRACE(c.text.substr(0, 40));
    EXPECT_FALSE(net::ParseListing(c.text, c.folder_size));
  }
}

TEST(FileShareManifest, KindFollowsTheMixOfItems) {
  using net::FileShareItem;
  struct Case {
    std::vector<int> types;
    int kind;
  };
  const Case kCases[] = {
      {{FileShareItem::kFile}, 1},
      {{FileShareItem::kImage}, 2},
      {{FileShareItem::kFolder}, 2},
      {{FileShareItem::kFile, FileShareItem::kImage}, 3},
      {{FileShareItem::kFolder, FileShareItem::kFolder}, 4},
      {{FileShareItem::kFolder, FileShareItem::kFile}, 5},
      {{FileShareItem::kImage, FileShareItem::kImage}, 5},
      {{}, 5},
  };
  for (const auto& c : kCases) {
    net::FileShareManifest manifest;
    for (int type : c.types) {
      manifest.items.push_back({type, "x", 1});
    }
    EXPECT_EQ(manifest.kind(), c.kind) << ::testing::PrintToString(c.types);
    // Each item has size 1, so the total equals the number of items, and 0 for none.
    EXPECT_EQ(manifest.total_size(), c.types.size());
  }
}

}  // namespace
