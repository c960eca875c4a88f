#pragma once

#include "net/sigslot.h"
#include "talk/file_share_client.h"
#include "talk/pump_payloads.h"
#include "talk/roster.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jwtalk {

// The pump's first ten signals: the results that the request records (vCard, feed) raise from
// their OnResult, and the transfer signals that the file-share client raises from its own
// UI-side handler, which is handed this group. All are raised on the UI thread.
struct PumpSignalGroup {
  sigslot::signal1<const Roster&> SignalVcard;
  // The answer to a vCard request was larger than the stream takes, which closed the stream.
  sigslot::signal1<const net::Jid&> SignalVcardTooLarge;
  // Sender text, a heap Feed and a heap list of its replies; the one receiver owns both.
  sigslot::signal3<const std::string&, Feed*, std::vector<FeedReply>*> SignalFeedReceived;
  sigslot::signal1<int64_t> SignalFeedLastId;
  sigslot::signal1<int64_t> SignalReplyLastId;
  sigslot::signal2<int64_t, int64_t> SignalFeedRange;
  // True when this side sends.
  sigslot::signal4<const FileKey&, FileShareSession*, const FileShareManifest*, bool>
      SignalFileShareOffer;
  sigslot::signal2<FileShareSession*, FileShareState> SignalFileShareState;
  sigslot::signal2<FileShareSession*, const std::string&> SignalFileShareRename;
  sigslot::signal2<FileShareSession*, uint32_t> SignalFileShareProgress;
  sigslot::signal3<FileShareSession*, const std::string&, uint32_t> SignalFileShareNextFile;
};

}  // namespace jwtalk
