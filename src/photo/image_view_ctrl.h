#pragma once

#include "ctrls/image_view.h"
#include "net/sigslot.h"
#include "photo/image_view_bar.h"
#include "photo/photo.h"
#include "social/feed.h"

#include <QImage>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <string>

class QLabel;
class QSocketNotifier;

namespace ctrls {
class AnimatePicButton;
class FadeCtrl;
}  // namespace ctrls

namespace kerv {
class AsynPhotoLoader;
}  // namespace kerv

namespace platform {
class MessageChannel;
}  // namespace platform

namespace jwtalk {

class ImageLoader;
class ImageViewManager;
class PhotoClient;
class PhotoManager;

// Asks for the folder an album goes to: the chosen folder, or empty when the user cancelled.
// Tests replace it; the default is the desktop's folder dialog.
using FolderQuestion =
    std::function<QString(QWidget* owner, const QString& title, const QString& folder)>;
void SetFolderQuestion(FolderQuestion question);  // empty: the dialog again
// Asks the question (the replacement, else the dialog) over `owner`.
[[nodiscard]] QString AskFolder(QWidget* owner, const QString& title, const QString& folder);

// The full-screen photo viewer: one big picture with zoom, pan and rotation, the tool bar with
// the album's thumbnails, arrows at the sides, a close button in the corner, saving of the
// picture and the download of the album. While the album's list loads, a panel with a loading
// text lies over the picture the user clicked. Only one viewer is open for this user at a
// time. Owned by the ImageViewManager. UI thread.
class ImageViewCtrl : public ctrls::ImageView, public sigslot::has_slots<> {
 public:
  static constexpr int kBand = 90;  // the tool bar's band at the bottom
  static constexpr int kFitMargin = 100;
  static constexpr int kArrowReach = 200;  // the arrows show this near the sides
  // The name under which the open viewer of this user can be asked to close.
  static constexpr char kChannelName[] = "kerv.imageview";

  ImageViewCtrl(ImageViewManager* manager, PhotoManager* photos, PhotoClient* client);
  ~ImageViewCtrl() override;

  void SetStory(const Feed& story) { story_ = story; }
  // Lays the loading panel over `anchor`, the picture the user clicked.
  void PlaceNear(QWidget* anchor);
  // Queries the album `aid` and opens on photo `pid` once its list has arrived.
  void LoadAlbum(const std::string& aid, const std::string& pid);
  // Starts the shrinking close; the manager then frees the viewer.
  void Close();
  // Asks the viewer that this user has open, in any process, to close.
  static void CloseExistingViewer();

  void OnAlbumQueryDone(const std::string& response);
  void OnPhotosLoaded();
  void OnSelect(const std::string& pid, const QImage& picture, int angle);
  void OnBigImageLoaded(const std::string& pid, const QImage& picture);
  void SavePhoto(CachedPhoto photo);
  void DownloadAlbum();
  void Retry();
  void CancelLoading();

  [[nodiscard]] ImageViewBar& bar() { return *bar_; }
  [[nodiscard]] QWidget* loading_panel() const { return panel_; }
  [[nodiscard]] QString message_text() const;
  [[nodiscard]] QWidget* retry_link() const;
  [[nodiscard]] QWidget* cancel_link() const;
  [[nodiscard]] ctrls::AnimatePicButton* previous_arrow() const { return previous_; }
  [[nodiscard]] ctrls::AnimatePicButton* next_arrow() const { return next_; }
  [[nodiscard]] QRect CloseButtonRect() const;
  [[nodiscard]] bool closing() const { return closing_; }
  [[nodiscard]] bool saving() const { return saving_; }
  [[nodiscard]] ctrls::FadeCtrl* save_notice() const { return notice_; }
  [[nodiscard]] const std::string& pid() const { return pid_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Init();
  void ShowFirst();
  void ShowViewer();
  void ShowCurrent();
  void ShowSaveResult(bool saved);
  void LayoutMessage(bool retry, bool links);
  void CloseStep(double amount, int steps);
  void SetMarkerTitle();
  void UpdateArrows();
  void FitPicture();
  [[nodiscard]] bool IsDefaultPicture(const QImage& picture) const;

  std::unique_ptr<ImageViewBar> bar_;
  ImageViewManager* manager_;
  PhotoManager* photos_;
  QImage close_image_;
  QImage close_hover_image_;
  bool close_hover_ = false;
  bool close_pressed_ = false;
  bool closing_ = false;
  bool fitted_once_ = false;
  bool saving_ = false;
  Feed story_;
  ctrls::AnimatePicButton* previous_;  // children
  ctrls::AnimatePicButton* next_;
  QPointer<QWidget> anchor_;
  QPointer<QWidget> panel_;  // ours, but a child of the anchor while it lies over it
  QLabel* message_ = nullptr;
  QWidget* retry_ = nullptr;
  QWidget* cancel_ = nullptr;
  ImageLoader* images_;
  QPointer<ctrls::FadeCtrl> notice_;
  std::unique_ptr<kerv::AsynPhotoLoader> query_;
  PhotoClient* client_;
  std::string aid_;
  std::string pid_;
  std::string best_source_;
  std::unique_ptr<platform::MessageChannel> channel_;  // published while the window is open
};

}  // namespace jwtalk
