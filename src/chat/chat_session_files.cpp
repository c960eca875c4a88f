/*
 * Decides what becomes of file transfers: pictures that were asked of a peer are taken without a
 * question, while other offers are shown in the buddy's chat window. OnFileShareOffer refuses an
 * offer or records it in transfers_, and the later events find their window through that record,
 * so events of an unrecorded session go nowhere. An incoming picture counts as asked for only if
 * RegisterClipRequest noted the same names and peer beforehand. In the other direction,
 * OnClipImageRequest answers a peer and passes the found files to SendFiles.
 */
#include "chat/chat_payloads.h"
#include "chat/chat_session.h"
#include "chat/clip_image.h"
#include "config/config_impl.h"
#include "config/user_config_manager.h"
#include "storage/buddy.h"
#include "storage/data_manager.h"

#include <filesystem>
#include <system_error>

namespace jwtalk {
namespace {

namespace fs = std::filesystem;

// A clip picture larger than this is no screen clip: it takes the ordinary, asking route.
constexpr uint64_t kMaxClipFileBytes = 64ull << 20;

// The bytes of the files below a folder; links are neither followed nor counted.
uint64_t FolderSize(const fs::path& folder) {
  uint64_t total = 0;
  std::error_code error;
  // An error in opening or advancing the walk ends it, and the sum so far is returned. An entry
  // whose status or size can't be read is merely left out.
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code status_error;
    const fs::file_status status = it->symlink_status(status_error);
    if (!status_error && fs::is_regular_file(status)) {
      std::error_code size_error;
      const uintmax_t size = it->file_size(size_error);
      if (!size_error) {
        total += size;
      }
    }
  }
  return total;
}

// The name of a clip file: its name up to the first ".".
std::string ClipNameOf(const std::string& file_name) {
  // Without a dot, find gives npos and the whole name is kept; "a.b.png" gives "a".
  return file_name.substr(0, file_name.find('.'));
}

// True when the clip file of that name holds the picture the name is the digest of. Any other
// file under the name is removed: it would never fill a placeholder, and it would make a new
// copy arrive under a numbered name that no placeholder looks for.
bool KeepOnlyTrueClip(const std::string& name) {
  const std::string path = ClipImagePath(name);
  if (path.empty()) {
    return false;
  }
  std::error_code error;
  // The link's own status is asked for, so a dangling link counts as present and is removed below.
  if (!fs::exists(fs::symlink_status(path, error))) {
    return false;
  }
  const QImage picture = LoadClipImage(name);
  // The digest is computed from the decoded picture, so a file that doesn't decode fails here too.
  if (!picture.isNull() && ClipImageName(picture) == name) {
    return true;
  }
  fs::remove(path, error);
  return false;
}

}  // namespace

// The pointer leads into transfers_ and is good only until that entry is erased.
const ChatSession::TransferRecord* ChatSession::FindTransfer(FileShareHandle session) const {
  const auto found = transfers_.find(session);
  return found == transfers_.end() ? nullptr : &found->second;
}

bool ChatSession::IsTracked(FileShareHandle session) const {
  return FindTransfer(session) != nullptr;
}

// Null for an unknown session, for a record without a conversation and for a conversation without
// a window.
ChatWindowView* ChatSession::FindTransferWindow(FileShareHandle session) const {
  const TransferRecord* record = FindTransfer(session);
  if (record == nullptr || record->conversation == nullptr) {
    return nullptr;
  }
  return record->conversation->window.get();
}

void ChatSession::RegisterClipRequest(const std::vector<std::string>& names, const net::Jid& peer,
                                      Conversation* conversation) {
  clip_requests_.push_back({{names.begin(), names.end()}, peer, conversation});
}

// The whole offer must match one request: if a and b were asked for, an offer of a alone is no
// clip offer. The requester is set only when the result is true.
bool ChatSession::IsClipOffer(const FileShareOffer& offer, Conversation*& requester) const {
  if (offer.manifest.items.empty()) {
    return false;
  }
  std::set<std::string> names;
  for (const FileShareItem& item : offer.manifest.items) {
    const std::size_t dot = item.name.find('.');
    const std::string name = item.name.substr(0, dot);
    // The exact comparison refuses further dots: "a.b.png" is cut to "a", and "a.png" is not the
    // offered name.
    if (!IsClipName(name) || item.name != name + ".png" || item.size > kMaxClipFileBytes ||
        item.type == FileShareItem::kFolder) {
      return false;
    }
    names.insert(name);
  }
  for (const ClipRequest& request : clip_requests_) {
    if (request.names == names && request.peer == offer.remote_jid) {
      requester = request.conversation;
      return true;
    }
  }
  return false;
}

void ChatSession::OnFileShareOffer(const FileShareOffer& offer) {
  const FileShareHandle session = offer.session;
  const bool sending = offer.user_sends;
  if (!session) {
    return;
  }
  if (jwbase::AppConfig().GetBool("main.disable-file-share")) {
    client_.AcceptFileShare(session, false, std::string());
    return;
  }
  if (sending && offer.key.number == 0) {
    // This record has no conversation, so its later events reach no window.
    transfers_[session] = TransferRecord{net::Jid(), true, std::string(), true, nullptr};
    return;
  }
  Conversation* requester = nullptr;
  if (!sending && IsClipOffer(offer, requester)) {
    bool all_present = true;
    for (const FileShareItem& item : offer.manifest.items) {
      // The check stands left of && so that it runs for every item. The other way round, the first
      // miss would skip the rest and leave their false files in place.
      all_present = KeepOnlyTrueClip(ClipNameOf(item.name)) && all_present;
    }
    if (all_present) {
      // Every picture is here already: no second copy; the placeholders take these.
      client_.AcceptFileShare(session, false, std::string());
      if (requester != nullptr && requester->window != nullptr) {
        for (const FileShareItem& item : offer.manifest.items) {
          requester->window->OnClipFileReceived(item.name);
        }
      }
      return;
    }
    // One missing picture is enough to accept the whole offer. The record is made first, so that
    // the transfer's events find it.
    transfers_[session] = TransferRecord{offer.remote_jid, true, std::string(), false, requester};
    client_.AcceptFileShare(session, true, ClipImageFolder());
    return;
  }
  DataManager& data = client_.GetDataManager();
  const net::Jid& remote = offer.remote_jid;
  if (data.IsStrangerJid(remote) &&
      !jwbase::AppConfig().GetBool("main.enable-stranger-file-share")) {
    client_.AcceptFileShare(session, false, std::string());
    return;
  }
  // A stranger allowed by the setting is shown like a friend.
  Buddy* buddy = data.GetOrCreateBuddy(remote);
  ChatWindowView* window = GetWindow(*buddy, true);
  if (window == nullptr) {
    client_.AcceptFileShare(session, false, std::string());
    return;
  }
  // Nothing is accepted or refused on this path; the window gets the offer together with its
  // session.
  window->ShowFileOffer(session, offer.manifest, sending);
  window->Activate(false);
  if (!sending) {
    PlayMessageSound(true);
  }
  transfers_[session] =
      TransferRecord{buddy->jid, false, std::string(), sending, FindConversation(buddy->jid)};
}

void ChatSession::OnFileShareProgress(FileShareHandle session, uint64_t bytes) {
  if (ChatWindowView* window = FindTransferWindow(session)) {
    window->OnFileProgress(session, bytes);
  }
}

void ChatSession::OnFileShareRename(FileShareHandle session, const std::string& name) {
  if (ChatWindowView* window = FindTransferWindow(session)) {
    window->OnFileRename(session, name);
  }
}

void ChatSession::OnFileShareNextFile(FileShareHandle session, const std::string& name,
                                      uint64_t size) {
  const auto found = transfers_.find(session);
  if (found == transfers_.end() || !found->second.peer.IsValid()) {
    return;
  }
  TransferRecord& record = found->second;
  ChatWindowView* window = FindTransferWindow(session);
  if (record.clip && !record.is_sender) {
    // The file recorded so far is finished once the next one starts. For a.png and b.png, the
    // first call only stores a.png, the second delivers a.png and stores b.png, and FS_COMPLETE
    // delivers b.png. The check comes before the window test, so a false file is removed even with
    // no window open.
    if (!record.file.empty() && KeepOnlyTrueClip(ClipNameOf(record.file)) && window != nullptr) {
      window->OnClipFileReceived(record.file);
    }
  } else if (window != nullptr) {
    window->OnFileNext(session, name, size);
  }
  record.file = name;
}

void ChatSession::OnFileShareState(FileShareHandle session, FileShareState state) {
  const auto found = transfers_.find(session);
  if (found == transfers_.end()) {
    return;
  }
  // A copy, because the entry may be erased before its fields are used.
  const TransferRecord record = found->second;
  // Relies on the order of the enum: the states from FS_COMPLETE to FS_FAILURE end the session,
  // whether or not a window is open.
  if (state >= FS_COMPLETE && state <= FS_FAILURE) {
    transfers_.erase(found);
  }
  // Taken from the copy, since FindTransferWindow finds nothing after the erase.
  ChatWindowView* window =
      record.conversation != nullptr ? record.conversation->window.get() : nullptr;
  if (window == nullptr) {
    return;
  }
  if (record.clip && !record.is_sender) {
    // No next-file event follows the last picture, so completion delivers it; after any other
    // final state it is not delivered.
    if (state == FS_COMPLETE && !record.file.empty() && KeepOnlyTrueClip(ClipNameOf(record.file))) {
      window->OnClipFileReceived(record.file);
    }
  } else {
    window->OnFileState(session, state);
  }
}

// All or nothing: one name without a file refuses the whole request. The answer is posted in
// either case, and before the sharing starts.
void ChatSession::OnClipImageRequest(const RequestFile& request) {
  RequestResult result;
  result.jid = request.jid;
  result.id = request.id;
  result.accepted = !request.files.empty();
  DataManager& data = client_.GetDataManager();
  if (const Buddy* buddy = data.FindBuddy(request.jid);
      buddy != nullptr && data.IsBlacklisted(buddy)) {
    result.accepted = false;
  }
  std::vector<std::string> paths;
  for (const std::string& name : request.files) {
    if (!result.accepted) {
      break;
    }
    const std::string path = ClipImagePath(name);  // empty for anything but a clip name
    std::error_code error;
    if (path.empty() || !fs::is_regular_file(path, error)) {
      result.accepted = false;
      break;
    }
    paths.push_back(path);
  }
  Post(MSG_FILE_SHARE_REQUEST, NewTypedData(result));
  if (result.accepted) {
    SendFiles(request.jid, nullptr, paths, request.id);
  }
}

void ChatSession::SendFiles(const net::Jid& peer, Conversation* /*conversation*/,
                            const std::vector<std::string>& paths, const std::string& key) {
  if (paths.empty()) {
    return;
  }
  FileShareManifest manifest;
  for (const std::string& path : paths) {
    const fs::path file(path);
    FileShareItem item;
    item.name = file.filename().string();
    std::error_code error;
    // A link to a folder is not treated as a folder, so FolderSize never walks through it.
    if (fs::is_directory(fs::symlink_status(file, error))) {
      item.type = FileShareItem::kFolder;
      item.size = FolderSize(file);
    } else {
      item.type = FileShareItem::kFile;
      const uintmax_t size = fs::file_size(file, error);
      // On failure file_size returns the largest value of its type, which must not reach the
      // manifest.
      item.size = error ? 0 : size;
    }
    manifest.items.push_back(std::move(item));
  }
  // The manifest holds bare names and the folder comes from the first path, so all paths must lie
  // in one folder.
  const std::string folder = fs::path(paths.front()).parent_path().string();
  // Without a key, the peer's jid text serves as one; a clip answer passes the id of the request.
  client_.ShareFiles(key.empty() ? peer.Str() : key, peer, folder, manifest);
}

}  // namespace jwtalk
