/*
 * Receives the items of a manifest over one stream as a state machine, with one request
 * outstanding at a time. RequestNext asks for what index_, tree_ and entry_ point at, OnBytes
 * feeds the answer to the handler that expect_ names, and a finished body leads through
 * OnCommitted or OnListing back to RequestNext. A folder takes one request for its listing and
 * then one for each listed file. Position must therefore be advanced before RequestNext is called.
 */
#include "net/file_share_http.h"
#include "net/file_share_paths.h"
#include "net/file_share_receive_folder.h"
#include "net/file_share_transfer.h"
#include "net/file_share_writer.h"

namespace net {
namespace {

// Asks for the items one at a time and stores each below the receive folder. Every answer
// must be exactly what the offer promised: a 200 whose length is the item's (or the listed
// file's) size, and a listing whose sizes add up to its folder's; anything else fails the
// transfer, and what was not finished is removed.
class FileShareReceiver final : public FileShareTransfer {
 public:
  FileShareReceiver(NiceThread* thread, FileShareManifest manifest, std::string folder,
                    Events events)
      : FileShareTransfer(std::move(events)),
        manifest_(std::move(manifest)),
        folder_path_(std::move(folder)),
        writer_(thread) {}

 private:
  // What the next bytes from the peer must belong to.
  enum class Expect { kNothing, kHead, kFileBody, kListingBody };

  void OnOpen() override {
    // Opened before the first request, so an unusable folder fails the transfer before anything is
    // asked for.
    folder_ = ReceiveFolder::Open(folder_path_);
    if (!folder_) {
      Fail(Failure::kStorage);
      return;
    }
    RequestNext();
  }

  void OnWritable() override {}

  void OnBytes(const char* data, std::size_t size) override {
    std::string_view bytes(data, size);
    // One chunk may hold a head and the start of its body, so each round takes its part and leaves
    // the rest to the new state. The handlers report trouble through Fail, hence the check of
    // failed().
    while (!bytes.empty() && !failed()) {
      switch (expect_) {
        case Expect::kNothing:
          Fail(Failure::kProtocol);  // bytes nobody asked for
          return;
        case Expect::kHead: {
          const auto before = head_.size();
          // Bounds what a peer can make head_ hold: at most kMaxHttpHead + 4 bytes, however large
          // the chunk.
          head_.append(bytes.substr(0, kMaxHttpHead + 4 - std::min(before, kMaxHttpHead)));
          const auto end = FindHeadEnd(head_);
          if (end == 0) {
            if (head_.size() > kMaxHttpHead) {
              Fail(Failure::kProtocol);
            }
            return;
          }
          // Only this chunk's share of the head is taken off. With 30 bytes held before and the
          // head ending at 50, 20 go and the rest is body. No end was found in the earlier bytes,
          // so end is greater than before.
          bytes.remove_prefix(end - before);
          OnHead();
          break;
        }
        case Expect::kFileBody: {
          // Compared as 64-bit values, so a large left_ is not cut where size_t is narrower; the
          // result fits because it is at most bytes.size().
          const auto n = static_cast<std::size_t>(std::min<uint64_t>(bytes.size(), left_));
          if (!writer_.Write(bytes.data(), n)) {
            Fail(Failure::kStorage);
            return;
          }
          bytes.remove_prefix(n);
          left_ -= n;
          // Counts file bytes over the whole transfer; listing bytes are left out.
          done_ += n;
          Progress(done_, left_ == 0);
          if (left_ == 0) {
            FinishFile();
          }
          break;
        }
        case Expect::kListingBody: {
          const auto n = static_cast<std::size_t>(std::min<uint64_t>(bytes.size(), left_));
          listing_.append(bytes.substr(0, n));
          bytes.remove_prefix(n);
          left_ -= n;
          if (left_ == 0) {
            OnListing();
          }
          break;
        }
      }
    }
  }

  void Request(const ShareRequest& request) {
    // The state is made ready before the request goes out, and head_ must start empty or the old
    // head would be parsed again.
    expect_ = Expect::kHead;
    head_.clear();
    Write(FormatRequest(request));
  }

  void RequestNext() {
    // An empty manifest completes here at once, without any request.
    if (index_ == manifest_.items.size()) {
      expect_ = Expect::kNothing;
      if (events_.complete) {
        events_.complete();
      }
      return;
    }
    const auto& item = manifest_.items[index_];
    // Checked before each request, so OnHead and OnListing can dereference SafeItemName of the
    // same item without testing it.
    auto name = SafeItemName(item.name);
    if (!name) {
      Fail(Failure::kProtocol);
      return;
    }
    ShareRequest request;
    request.index = index_;
    if (item.type == FileShareItem::kFolder) {
      // No tree_ yet means that the folder's listing has not been received.
      if (!tree_) {
        request.kind = ShareRequest::kListing;
      } else {
        request.kind = ShareRequest::kFolderFile;
        request.path = entries_[entry_].path;
      }
    } else if (item.type == FileShareItem::kImage) {
      request.kind = ShareRequest::kImage;
      request.width = item.width;
      request.height = item.height;
    }
    Request(request);
  }

  void OnHead() {
    auto head = ParseResponseHead(head_);
    const auto& item = manifest_.items[index_];
    if (!head || head->status != 200) {
      Fail(Failure::kProtocol);
      return;
    }
    left_ = head->content_length;
    if (item.type == FileShareItem::kFolder && !tree_) {
      // Refused before any of the body is read, which bounds the memory listing_ can take.
      if (left_ > kMaxListing) {
        Fail(Failure::kProtocol);
        return;
      }
      listing_.clear();
      expect_ = Expect::kListingBody;
      // An empty body brings no bytes to OnBytes, so its end must be handled here.
      if (left_ == 0) {
        OnListing();
      }
      return;
    }
    const bool in_folder = item.type == FileShareItem::kFolder;
    const uint64_t promised = in_folder ? entries_[entry_].size : item.size;
    if (left_ != promised) {
      Fail(Failure::kProtocol);
      return;
    }
    auto file = in_folder ? tree_->CreateFile(entries_[entry_].path)
                          : folder_->CreateFile(*SafeItemName(item.name));
    if (!file) {
      Fail(Failure::kStorage);
      return;
    }
    // Done for an empty file as well, so that it is created and committed like the others, though
    // next_file is not called for it.
    writer_.Begin(std::move(file));
    if (events_.next_file && left_ > 0) {
      events_.next_file(in_folder ? JoinPath(entries_[entry_].path) : item.name, left_);
    }
    expect_ = Expect::kFileBody;
    // As with an empty listing, no later bytes would finish this file.
    if (left_ == 0) {
      FinishFile();
    }
  }

  void OnListing() {
    const auto& item = manifest_.items[index_];
    auto entries = ParseListing(listing_, item.size);
    listing_.clear();
    if (!entries) {
      Fail(Failure::kProtocol);
      return;
    }
    entries_ = std::move(*entries);
    entry_ = 0;
    // Made even when the listing is empty, so an empty folder still arrives; NextInFolder then
    // reports it at once.
    tree_ = folder_->CreateTree(*SafeItemName(item.name));
    if (!tree_) {
      Fail(Failure::kStorage);
      return;
    }
    NextInFolder();
  }

  // The next request waits for the file's name; no bytes are due meanwhile.
  void FinishFile() {
    expect_ = Expect::kNothing;
    writer_.Commit([this](std::optional<std::string> name) { OnCommitted(name); });
  }

  void OnCommitted(const std::optional<std::string>& name) {
    // The transfer may have failed while the commit was under way, and then no further request may
    // go out.
    if (failed()) {
      return;
    }
    if (!name) {
      Fail(Failure::kStorage);
      return;
    }
    // A file inside a folder is not reported by itself; only the top folder's name goes to
    // ItemStored, after its last file.
    if (tree_) {
      ++entry_;
      NextInFolder();
      return;
    }
    ItemStored(*name);
  }

  void NextInFolder() {
    if (entry_ < entries_.size()) {
      RequestNext();
      return;
    }
    // A copy, because name() refers into the tree that the next line destroys.
    const auto name = tree_->name();
    // Must be cleared before the next item: a following folder would otherwise skip its listing,
    // and a following plain file would be counted as an entry of this one.
    tree_.reset();
    entries_.clear();
    ItemStored(name);
  }

  void ItemStored(const std::string& local_name) {
    if (events_.item_stored) {
      // Called before index_ moves on, so it names the item just stored.
      events_.item_stored(index_, local_name);
    }
    ++index_;
    RequestNext();
  }

  FileShareManifest manifest_;
  std::string folder_path_;
  std::unique_ptr<ReceiveFolder> folder_;
  std::size_t index_ = 0;
  Expect expect_ = Expect::kNothing;
  std::string head_;
  // Bytes of the current body still to come.
  uint64_t left_ = 0;
  uint64_t done_ = 0;
  std::string listing_;
  // Set from a folder's listing until its last file is stored, and null for other items.
  std::unique_ptr<ReceiveFolder::Tree> tree_;
  std::vector<ListingEntry> entries_;
  std::size_t entry_ = 0;
  // Last, so that it goes first: no commit answer reaches the members after that.
  FileShareWriter writer_;
};

}  // namespace

std::unique_ptr<FileShareTransfer> FileShareTransfer::CreateReceiver(
    NiceThread* thread, const NiceStream::Options& options, FileShareManifest manifest,
    std::string folder, Events events) {
  auto receiver = std::make_unique<FileShareReceiver>(thread, std::move(manifest),
                                                      std::move(folder), std::move(events));
  // On failure the receiver is destroyed here and the caller gets nothing to close.
  if (!receiver->Open(thread, options)) {
    return nullptr;
  }
  return receiver;
}

}  // namespace net
