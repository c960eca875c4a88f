// The head pictures of contacts and users, one downloader per picture size, over the current
// account's contact model.

#include "app/client.h"

#include "app/client_head_directory.h"
#include "base/head_image_downloader.h"

namespace jwtalk {

jwbase::HeadImageDirectory& Client::GetHeadDirectory() {
  if (!head_directory_) {
    head_directory_ = std::make_unique<ClientHeadDirectory>(*this);
    head_directory_->Bind(data_manager_.get());
  }
  return *head_directory_;
}

jwbase::CachedHeadDownloader& Client::GetHeadDownloader(int size) {
  auto& downloader = head_downloaders_[size];
  if (!downloader) {
    downloader = std::make_unique<jwbase::CachedHeadDownloader>(GetHeadDirectory(), size);
  }
  return *downloader;
}

}  // namespace jwtalk
