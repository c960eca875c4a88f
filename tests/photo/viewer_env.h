#pragma once

#include "photo/image_view_ctrl.h"
#include "photo/image_view_manager.h"
#include "photo_test_env.h"
#include "social/feed.h"
#include "support/http_test_server.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace photo_test {

// Gives this process a runtime folder of its own (once), so that the viewers of tests that run
// side by side do not close each other; a child started with PHOTO_VIEWER_CHILD keeps the one
// it inherits, and so shares its parent's.
void UsePrivateRuntimeFolder();

// A story's picture, an album of `count` photos (p1 .. pN) on a server of its own, and the
// viewer's manager on a test client.
class ViewerEnv {
 public:
  explicit ViewerEnv(int count = 5);
  ~ViewerEnv();

  // Opens the album at `pid` and waits until the viewer shows that photo's big picture (or,
  // with `wait` false, only starts).
  jwtalk::ImageViewCtrl* Open(const std::string& pid, bool wait = true);
  // Waits until every listed photo has its thumbnail.
  bool WaitForThumbnails();

  // Made first: the widgets below need the application.
  struct App {
    App();
  } app;
  testing_support::HttpTestServer server;
  std::unique_ptr<GraphAt> graph;
  TestPhotoClient client;
  jwtalk::ImageViewManager manager{&client};
  QWidget anchor;
  jwtalk::Feed story;
  std::vector<std::string> pids;
};

}  // namespace photo_test
