/*
 * Makes the photo store and the viewer manager on first request, then hands out the same objects.
 * Both are given this object, through which API error checks, the popup owner and the user's uid
 * come from the Client.
 */
#include "app/client_photo_client.h"

#include "app/client.h"
#include "photo/image_view_manager.h"
#include "photo/photo_manager.h"

namespace jwtalk {

ClientPhotoClient::ClientPhotoClient(Client& client) : client_(client) {}

ClientPhotoClient::~ClientPhotoClient() = default;

PhotoManager& ClientPhotoClient::GetPhotoManager() {
  if (!photo_manager_) {
    photo_manager_ = std::make_unique<PhotoManager>(this);
  }
  return *photo_manager_;
}

ImageViewManager& ClientPhotoClient::GetImageViewer() {
  if (!image_viewer_) {
    image_viewer_ = std::make_unique<ImageViewManager>(this);
  }
  return *image_viewer_;
}

void ClientPhotoClient::CloseViewer() {
  // Tests the pointer itself, because GetImageViewer would create a manager only to close nothing.
  if (image_viewer_) {
    image_viewer_->CloseViewer();
  }
}

bool ClientPhotoClient::CheckApiError(const std::string& reply) {
  return client_.CheckApiError(reply);
}

QWidget* ClientPhotoClient::GetPopupOwner() { return client_.GetTopWindow(); }

std::string ClientPhotoClient::GetSelfUid() { return client_.GetSelfUid(); }

}  // namespace jwtalk
