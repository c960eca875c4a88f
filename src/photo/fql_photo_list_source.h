#pragma once

#include "base/photo_downloader.h"

namespace jwtalk {

// Album photo lists for the downloader, by an FQL request with the user's token. UI thread.
class FqlPhotoListSource final : public jwbase::PhotoListSource {
 public:
  [[nodiscard]] std::unique_ptr<Handle> Load(
      const std::string& fql_query, std::function<void(std::optional<std::string>)> done) override;
};

}  // namespace jwtalk
