// The Client's photo viewer and album downloads.
#include "app/client.h"
#include "app/client_photo_client.h"
#include "photo/download_wnd_manager.h"
#include "photo/image_view_manager.h"

namespace jwtalk {

PhotoManager& Client::GetPhotoManager() { return photo_client_->GetPhotoManager(); }

ImageViewManager& Client::GetImageViewer() { return photo_client_->GetImageViewer(); }

bool Client::HasPhotoDownloads() const { return DownloadWndManager::Instance().HasDownloads(); }

// The viewer closes in either case, the download windows only on request. Those belong to a
// process-wide manager, the one HasPhotoDownloads asks, so closing the viewer leaves them running.
void Client::ClosePhotoWindows(bool downloads) {
  photo_client_->CloseViewer();
  if (downloads) {
    DownloadWndManager::Instance().CloseAll();
  }
}

}  // namespace jwtalk
