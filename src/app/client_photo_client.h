#pragma once

#include "photo/photo_client.h"

#include <memory>
#include <string>

namespace jwtalk {

class Client;
class ImageViewManager;

// The Client as the photo viewer and its store see it, with the store and the viewer's keeper,
// each made on first use. Lives as long as the Client. UI thread.
class ClientPhotoClient final : public PhotoClient {
 public:
  explicit ClientPhotoClient(Client& client);
  ~ClientPhotoClient() override;

  [[nodiscard]] PhotoManager& GetPhotoManager() override;
  [[nodiscard]] bool CheckApiError(const std::string& reply) override;
  [[nodiscard]] QWidget* GetPopupOwner() override;
  [[nodiscard]] std::string GetSelfUid() override;

  [[nodiscard]] ImageViewManager& GetImageViewer();
  // Frees the open viewer, if there is one (log-out and quit).
  void CloseViewer();

 private:
  Client& client_;
  std::unique_ptr<PhotoManager> photo_manager_;
  // Declared after the store that its viewers use, so that it goes first.
  std::unique_ptr<ImageViewManager> image_viewer_;
};

}  // namespace jwtalk
