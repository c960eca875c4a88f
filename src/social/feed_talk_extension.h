#pragma once

#include "net/sigslot.h"
#include "talk/file_share_client.h"  // the extension interface hands out its owner
#include "talk/talk_extension.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace jwtalk {

// Serves the feed requests of the UI (comments 36, comment lists 37, counts 38, read marks 39
// and 40) on the talk thread; the counts go back as message 38.
class FeedTalkExtension final : public TalkExtension, public sigslot::has_slots<> {
 public:
  [[nodiscard]] std::vector<uint32_t> RequestIds() const override;
  bool RunRequest(uint32_t id, net::MessageData* payload, TalkSession& session) override;

 private:
  void OnCounts(const std::vector<std::pair<int64_t, int32_t>>& counts);

  TalkSession* session_ = nullptr;  // the session of the running count requests; talk thread
};

}  // namespace jwtalk
