#pragma once

#include "ctrls/auto_height_edit.h"
#include "ctrls/mixins.h"
#include "ctrls/nc_window.h"
#include "ctrls/pic_buttons.h"
#include "ctrls/prompt.h"
#include "feed/qtf_view.h"
#include "social/feed.h"

#include <QEventLoop>
#include <QLabel>

#include <cstdint>
#include <optional>
#include <string>

namespace jwtalk {

class FeedSession;

// The small dialog of the photo viewer that shares the photo or video on screen with a reason:
// the album and its owner (or the video's title) and a comment, published with "share.publish"
// on the views' pool without waiting for the answer. It runs as an application-modal loop that
// every way out ends with kDone. UI thread.
class FullScreenShareWindow : public ctrls::TimeAccumulateUserEvent<ctrls::AnimateNcWindow>,
                              public ctrls::PromptOwner {
 public:
  static constexpr int kDone = 6;
  static constexpr int kPhotoShare = 2;
  static constexpr int kVideoShare = 10;
  static constexpr int kTitleLength = 30;
  static constexpr int kVideoTitleLength = 60;

  // The share type of a story: photos (2) for the photo kinds, video (10) for a video share;
  // none for any other kind, which this dialog does not share.
  [[nodiscard]] static std::optional<int> ShareTypeOf(const Feed& story);
  // The first `count` characters of the UTF-8 text, with "..." when it is longer, QTF-escaped.
  [[nodiscard]] static std::string ShortText(const std::string& text, int count);

  // `story` must have a share type; `photo_id` is the object shared.
  FullScreenShareWindow(const Feed& story, FeedSession* session, int64_t photo_id);
  ~FullScreenShareWindow() override;

  // Shows the dialog and waits until it ends; answers kDone.
  int Run();
  // Publishes the share and ends the dialog.
  void Share();
  // Ends the modal loop with kDone and closes the dialog.
  void Break();

  [[nodiscard]] int share_type() const { return share_type_; }
  [[nodiscard]] QLabel& title_label() { return title_; }
  [[nodiscard]] QtfView& album_value() { return album_value_; }
  [[nodiscard]] QtfView& owner_value() { return owner_value_; }
  [[nodiscard]] QtfView& quote() { return quote_; }
  [[nodiscard]] ctrls::AutoHeightDocEdit& editor() { return editor_; }
  [[nodiscard]] ctrls::AnimatePicButton& share_button() { return share_button_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void FillTexts();
  void PlaceCentred();

  Feed story_;
  FeedSession* session_;  // not owned
  QtfView quote_{this};
  QtfView album_label_{this};
  QtfView from_label_{this};
  QtfView album_value_{this};
  QtfView owner_value_{this};
  QLabel title_{this};
  ctrls::AutoHeightDocEdit editor_{4, -1, this};
  ctrls::AnimatePicButton share_button_{this};
  QLabel background_{this};
  int share_type_ = kPhotoShare;
  int64_t photo_id_;
  int height_ = 162;
  QEventLoop loop_;
};

}  // namespace jwtalk
