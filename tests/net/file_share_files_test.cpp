/*
 * Exercises both ends of a file transfer on real temporary directories. On the receiving side a
 * folder hands out files that are written under a hidden temporary name and get their final name
 * at commit; the writer drives such files from a loop and reports the result through a callback.
 * On the sending side a source is built from a manifest with matching local paths and answers
 * parsed requests with a status and, when it finds the item, an open file or a listing.
 */
#include "file_size_limit.h"
#include "file_tree.h"
#include "net/file_share_paths.h"
#include "net/file_share_receive_folder.h"
#include "net/file_share_source.h"
#include "net/file_share_writer.h"
#include "net/nice_thread.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;
using net_testing::Entries;
using net_testing::RandomBytes;
using net_testing::ReadFile;
using net_testing::WriteFile;

// Reads from the current position until read returns 0 or fails, so an error shows up as a short
// text. The descriptor stays open and belongs to the caller.
std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

TEST(ReceiveFolder, TakenNamesGetTheNextFreeNumberAndNothingIsReplaced) {
  testing_support::TempDir dir;
  WriteFile(dir / "a.txt", "mine");
  // The target does not exist, so a check that follows links would call a-1.txt free, and writing
  // through it would create outside.
  fs::create_symlink(dir / "outside", dir / "a-1.txt");  // a link is taken too, not followed
  auto folder = net::ReceiveFolder::Open(dir.path());
  ASSERT_TRUE(folder);
  // Two transfers of one name at once, finished in the other order.
  auto first = folder->CreateFile("a.txt");
  auto second = folder->CreateFile("a.txt");
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(first->Write("one", 3));
  ASSERT_TRUE(second->Write("two", 3));
  // Numbers are given out at commit, not at creation: second finishes first and takes a-2.txt,
  // since a.txt and a-1.txt are taken.
  EXPECT_EQ(second->Commit(), "a-2.txt");
  EXPECT_EQ(first->Commit(), "a-3.txt");
  EXPECT_EQ(ReadFile(dir / "a.txt"), "mine");
  EXPECT_FALSE(fs::exists(dir / "outside"));
  EXPECT_EQ(ReadFile(dir / "a-2.txt"), "two");
  EXPECT_EQ(ReadFile(dir / "a-3.txt"), "one");
  EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"a.txt", "a-1.txt", "a-2.txt", "a-3.txt"}));
  EXPECT_EQ(fs::status(dir / "a-2.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
}

TEST(ReceiveFolder, AnUnfinishedFileLeavesNothingBehind) {
  testing_support::TempDir dir;
  auto folder = net::ReceiveFolder::Open(dir.path());
  ASSERT_TRUE(folder);
  {
    // The file is never committed; leaving this scope destroys it, and that removes the temporary.
    auto file = folder->CreateFile("big.bin");
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->Write("partial", 7));
    EXPECT_EQ(file->written(), 7u);
    EXPECT_EQ(Entries(dir.path()).size(), 1u);  // the hidden temporary while it runs
    EXPECT_EQ(Entries(dir.path()).begin()->front(), '.');
  }
  EXPECT_TRUE(Entries(dir.path()).empty());
}

TEST(ReceiveFolder, AFolderArrivesUnderANewTopFolderOfItsOwn) {
  testing_support::TempDir dir;
  WriteFile(dir / "photos" / "old.jpg", "old");
  auto folder = net::ReceiveFolder::Open(dir.path());
  ASSERT_TRUE(folder);
  auto tree = folder->CreateTree("photos");
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->name(), "photos-1");
  for (const auto& path :
       {std::vector<std::string>{"old.jpg"}, std::vector<std::string>{"春 节", "深", "a b.jpg"},
        std::vector<std::string>{"春 节", "x.jpg"}}) {
    auto file = tree->CreateFile(path);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->Write("new", 3));
    // Commit gives only the last part of the path, and missing parent folders are made on the way;
    // the second file in 春 节 uses the folder already there instead of a numbered one.
    EXPECT_EQ(file->Commit(), path.back());
  }
  EXPECT_EQ(ReadFile(dir / "photos" / "old.jpg"), "old");
  EXPECT_EQ(Entries(dir / "photos-1"), (std::set<std::string>{"old.jpg", "春 节", "春 节/深",
                                                              "春 节/深/a b.jpg", "春 节/x.jpg"}));
  // A file where the listing later wants a folder does not become one.
  EXPECT_FALSE(tree->CreateFile({"old.jpg", "inner"}));
  EXPECT_FALSE(net::ReceiveFolder::Open((dir / "photos" / "old.jpg").string()));
}

// The writer of a receiving side, on a loop of its own as the receiver runs it.
class FileShareWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The writer is created, used and destroyed on this loop. Invoke returns after the lambda has
    // run, so folder_ can be checked next.
    thread_.Invoke([&] {
      folder_ = net::ReceiveFolder::Open(dir_.path());
      writer_ = std::make_unique<net::FileShareWriter>(&thread_);
    });
    ASSERT_TRUE(folder_);
  }
  void TearDown() override { Stop(); }
  // Resetting an empty pointer does nothing, so a test may call this and TearDown may call it
  // again.
  void Stop() {
    thread_.Invoke([&] { writer_.reset(); });
  }
  // Writes bytes to a new file of that name, in pieces of varying size as packets come, and
  // commits it; the name it took, once the answer came, or "(failed)".
  std::string Receive(const std::string& name, const std::string& bytes) {
    std::atomic<bool> answered{false};
    std::string taken;
    thread_.Invoke([&] {
      writer_->Begin(folder_->CreateFile(name));
      std::size_t piece = 1;
      for (std::size_t at = 0; at < bytes.size(); at += piece) {
        // Piece sizes run 8, 57, 400 and so on and stay between 1 and 65521, so the position
        // always moves forward; the last write is cut to what is left.
        piece = piece * 7 % 65521 + 1;
        (void)writer_->Write(bytes.data() + at, std::min(piece, bytes.size() - at));
      }
      writer_->Commit([&](std::optional<std::string> result) {
        EXPECT_TRUE(thread_.IsCurrent());
        // The name is written before the flag is set and read after the flag is seen, so the
        // atomic flag makes it visible to the test thread.
        taken = result.value_or("(failed)");
        answered = true;
      });
    });
    // Waiting happens outside Invoke, so the loop stays free to run the commit callback.
    EXPECT_TRUE(testing_support::WaitUntil([&] { return answered.load(); }, 30s));
    return taken;
  }

  testing_support::TempDir dir_;
  net::NiceThread thread_;
  std::unique_ptr<net::ReceiveFolder> folder_;
  std::unique_ptr<net::FileShareWriter> writer_;
};

TEST_F(FileShareWriterTest, FilesArriveWholeInOrderAndNamedOnTheLoop) {
  // More than the writer lets wait at once, so the loop also waits for the disk.
  const std::string big = RandomBytes(net::FileShareWriter::kMaxQueuedBytes * 3 + 17, 1);
  EXPECT_EQ(Receive("a.bin", big), "a.bin");
  EXPECT_EQ(Receive("a.bin", "second"), "a-1.bin");
  EXPECT_EQ(Receive("empty", ""), "empty");
  EXPECT_EQ(ReadFile(dir_ / "a.bin"), big);
  EXPECT_EQ(ReadFile(dir_ / "a-1.bin"), "second");
  EXPECT_EQ(Entries(dir_.path()), (std::set<std::string>{"a.bin", "a-1.bin", "empty"}));
}

TEST_F(FileShareWriterTest, AFailedWriteFailsTheCommitAndLeavesNothing) {
  {
    // The limit of 1 MiB is reached partway through the 3 MiB file.
    net_testing::ScopedFileSizeLimit full(1 << 20);
    EXPECT_EQ(Receive("big.bin", RandomBytes(3 << 20, 2)), "(failed)");
  }
  bool refused = false;
  thread_.Invoke([&] { refused = !writer_->Write("x", 1); });
  EXPECT_TRUE(refused) << "a failed writer takes no more bytes";
  EXPECT_TRUE(Entries(dir_.path()).empty());
}

TEST_F(FileShareWriterTest, AWriterThatGoesMidFileLeavesNothing) {
  const std::string bytes = RandomBytes(3 << 20, 3);
  thread_.Invoke([&] {
    writer_->Begin(folder_->CreateFile("cut.bin"));
    (void)writer_->Write(bytes.data(), bytes.size());
  });
  // No commit was made. The directory is checked right after this, so destroying the writer must
  // already have removed the temporary.
  Stop();
  EXPECT_TRUE(Entries(dir_.path()).empty());
}

class FileShareSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_ / "one.txt", "hello");
    WriteFile(dir_ / "tree" / "a.txt", "aa");
    WriteFile(dir_ / "tree" / "sub" / "文 件.bin", "bbbb");
    WriteFile(dir_ / "secret", "not shared");
    fs::create_symlink(dir_ / "secret", dir_ / "tree" / "link");
    // This link leads back to the parent directory: following it would go round in circles and
    // bring in secret.
    fs::create_directory_symlink(dir_.path(), dir_ / "tree" / "up");
    ASSERT_EQ(::mkfifo((dir_ / "tree" / "pipe").c_str(), 0600), 0);
    net::FileShareManifest manifest;
    manifest.items = {{net::FileShareItem::kFile, "one.txt", 5},
                      {net::FileShareItem::kFolder, "tree", 0}};
    // Paths match the manifest items by index: item 0 is one.txt, item 1 is tree.
    source_.emplace(manifest, std::vector<std::string>{dir_ / "one.txt", dir_ / "tree"});
  }

  net::FileShareSource::Body Get(const std::string& target) {
    auto parsed = net::ParseRequest("GET " + target + " HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(parsed.request) << target;
    return parsed.request ? source_->Serve(*parsed.request) : net::FileShareSource::Body{};
  }

  testing_support::TempDir dir_;
  std::optional<net::FileShareSource> source_;
};

TEST_F(FileShareSourceTest, ServesItsOwnItemsAndListsOnlyRegularFiles) {
  EXPECT_EQ(source_->manifest().items[1].size, 6u);  // the folder's files, no link, no pipe
  auto file = Get("/0");
  ASSERT_EQ(file.status, 200);
  EXPECT_EQ(file.size, 5u);
  EXPECT_EQ(ReadAll(file.file.get()), "hello");
  EXPECT_EQ(Get("/0?width=10&height=10").status, 200);  // the whole file, not resized

  auto listing = Get("/1/");
  ASSERT_EQ(listing.status, 200);
  // Each line is size, tab and percent-encoded path, with slashes kept; sizes 2 and 4 add up to
  // the folder's 6.
  EXPECT_EQ(listing.text, "2\ta.txt\n4\tsub/%E6%96%87%20%E4%BB%B6.bin\n");
  auto parsed = net::ParseListing(listing.text, source_->manifest().items[1].size);
  ASSERT_TRUE(parsed);
  net::ShareRequest inside;
  inside.kind = net::ShareRequest::kFolderFile;
  inside.index = 1;
  inside.path = (*parsed)[1].path;
  auto served = source_->Serve(inside);
  ASSERT_EQ(served.status, 200);
  EXPECT_EQ(ReadAll(served.file.get()), "bbbb");
}

TEST_F(FileShareSourceTest, AnythingOutsideTheManifestIsNotFound) {
  // These targets all have to parse, so the 404 comes from Serve: indexes past the two items, a
  // folder without its slash, a file used as a folder, links, the pipe, a subfolder and a missing
  // name.
  for (const char* target : {"/7", "/2", "/1", "/0/", "/0/one.txt", "/1/link", "/1/up/secret",
                             "/1/pipe", "/1/sub", "/1/missing"}) {
    SCOPED_TRACE(target);
    auto body = Get(target);
    EXPECT_EQ(body.status, 404);
    EXPECT_FALSE(body.file.valid());
  }
}

}  // namespace
