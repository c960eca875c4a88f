/*
 * Sets up a photo album on a local HTTP server and drives a real viewer over it. The constructor
 * serves a small and a big PNG for each photo, then the album answer that lists them, and only
 * then makes the graph. Open and WaitForThumbnails process events while they wait, and give up
 * after 20 seconds.
 */
#include "viewer_env.h"

#include "appdata/default_skin.h"
#include "photo/image_loader.h"
#include "photo/photo_manager.h"
#include "skin/bind/skin_items.h"
#include "support/qt_widget_app.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>

namespace photo_test {

using namespace std::chrono_literals;
using testing_support::HttpTestResponse;
using testing_support::WaitUntilProcessingEvents;

void UsePrivateRuntimeFolder() {
  static bool done = false;
  if (done || std::getenv("PHOTO_VIEWER_CHILD") != nullptr) {
    done = true;
    return;
  }
  done = true;
  static testing_support::TempDir folder;  // goes at exit
  // Leaves the owner as the only one with access, as the XDG rules ask of a runtime folder.
  std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1);
}

ViewerEnv::App::App() {
  // Comes before the application is made, so what reads XDG_RUNTIME_DIR from then on finds the
  // private folder.
  UsePrivateRuntimeFolder();
  testing_support::EnsureWidgetApp();
  // The windows take the built-in skin, as at start-up.
  skin::InstallSkinBindings();
  appdata::RegisterDefaultSkinImages();
}

ViewerEnv::ViewerEnv(int count) {
  for (int i = 1; i <= count; ++i) {
    const std::string pid = "p" + std::to_string(i);
    pids.push_back(pid);
    HttpTestResponse small;
    // i % 6 keeps the varying colour channel between 0 and 200, within QColor's limit of 255; p7
    // looks like p1 again.
    small.body = EncodedPicture(130, 98, QColor(40 * (i % 6), 120, 200), "PNG");
    server.Serve("/small/" + pid + ".png", small);
    HttpTestResponse big;
    big.body = EncodedPicture(720, 540, QColor(200, 40 * (i % 6), 90), "PNG");
    server.Serve("/big/" + pid + ".png", big);
  }
  HttpTestResponse album;
  album.body = AlbumAnswer(server, pids);
  server.Serve("/fql", album);
  graph = std::make_unique<GraphAt>(server);
  anchor.resize(200, 150);
  story.stype = 701;
  story.ownerid = 1002;
  story.objid = 77;
  story.actorname = "Alice Walker";
  story.title = "Summer";
}

ViewerEnv::~ViewerEnv() {
  manager.CloseViewer();
  // Deletes them now, while the client and the server still exist: members go only after this
  // body.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // viewers that closed
}

jwtalk::ImageViewCtrl* ViewerEnv::Open(const std::string& pid, bool wait) {
  manager.ShowAlbum("77", pid, story, &anchor);
  jwtalk::ImageViewCtrl* viewer = manager.current();
  if (!wait) {
    return viewer;
  }
  const bool shown = WaitUntilProcessingEvents(
      [&] {
        return viewer->isVisible() && viewer->pid() == pid && !viewer->picture().isNull() &&
               viewer->zoom() > 1;
      },
      20s);
  // Null means the wait ran out, so a test has to check the result before using it.
  return shown ? viewer : nullptr;
}

bool ViewerEnv::WaitForThumbnails() {
  return WaitUntilProcessingEvents(
      [&] {
        // An empty list passes at once, so the answer means something only after the album's
        // photos are listed.
        for (const auto& photo : client.GetPhotoManager().GetPhotoList().GetPhotos()) {
          if (photo->GetImage().isNull()) {
            return false;
          }
        }
        return true;
      },
      20s);
}

}  // namespace photo_test
