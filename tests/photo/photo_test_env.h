#pragma once

#include "photo/photo_client.h"
#include "photo/photo_manager.h"
#include "social/graph_request.h"
#include "support/http_test_server.h"

#include <QImage>
#include <QWidget>

#include <memory>
#include <string>

namespace photo_test {

// The application core as the photo store sees it: a service error is what the social layer
// calls one, and the store is made on first use.
class TestPhotoClient final : public jwtalk::PhotoClient {
 public:
  jwtalk::PhotoManager& GetPhotoManager() override {
    if (!manager) {
      manager = std::make_unique<jwtalk::PhotoManager>(this);
    }
    return *manager;
  }
  bool CheckApiError(const std::string& reply) override { return kerv::CheckGraphError(reply); }
  QWidget* GetPopupOwner() override { return owner; }
  std::string GetSelfUid() override { return "1001"; }

  QWidget* owner = nullptr;
  std::unique_ptr<jwtalk::PhotoManager> manager;
};

// A picture of one colour, encoded in `format` ("PNG", "JPG").
std::string EncodedPicture(int width, int height, QColor colour, const char* format);

// Points the Graph layer's FQL address at `server` for its lifetime.
class GraphAt {
 public:
  explicit GraphAt(const testing_support::HttpTestServer& server);
  ~GraphAt();
};

// The FQL answer with one photo element per pid, whose pictures live on `server` under
// "/small/<pid>.png" and "/big/<pid>.png".
std::string AlbumAnswer(const testing_support::HttpTestServer& server,
                        const std::vector<std::string>& pids);

}  // namespace photo_test
