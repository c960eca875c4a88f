#pragma once

#include "net/sigslot.h"
#include "talk/file_share_handle.h"
#include "talk/pump_payloads.h"
#include "talk/roster.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jwtalk {

// The pump's first ten signals: the results that the request records (vCard, feed) raise from
// their OnResult, and the transfer signals that the file-share records (message 120) raise.
// All are raised on the UI thread.
struct PumpSignalGroup {
  sigslot::signal1<const Roster&> SignalVcard;
  // The answer to a vCard request was larger than the stream takes, which closed the stream.
  sigslot::signal1<const net::Jid&> SignalVcardTooLarge;
  // Sender text, a heap Feed and a heap list of its replies; the one receiver owns both.
  sigslot::signal3<const std::string&, Feed*, std::vector<FeedReply>*> SignalFeedReceived;
  sigslot::signal1<int64_t> SignalFeedLastId;
  sigslot::signal1<int64_t> SignalReplyLastId;
  sigslot::signal2<int64_t, int64_t> SignalFeedRange;
  sigslot::signal1<const FileShareOffer&> SignalFileShareOffer;
  sigslot::signal2<FileShareHandle, FileShareState> SignalFileShareState;
  sigslot::signal2<FileShareHandle, const std::string&> SignalFileShareRename;
  // Bytes and sizes are 64-bit: a transfer may pass 4 GiB.
  sigslot::signal2<FileShareHandle, uint64_t> SignalFileShareProgress;
  sigslot::signal3<FileShareHandle, const std::string&, uint64_t> SignalFileShareNextFile;
};

}  // namespace jwtalk
