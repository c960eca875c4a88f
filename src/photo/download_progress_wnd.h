#pragma once

#include "ctrls/nc_window.h"

#include <QImage>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QLabel;

namespace jwbase {
class PhotoDownloader;
}  // namespace jwbase

namespace ctrls {
class ImageCtrl;
class ProgressCtrl;
class StaticRect;
class ZoomImageCtrl;
}  // namespace ctrls

namespace ui {
class RichTextView;
}  // namespace ui

namespace jwtalk {

// The progress window of one album's download: the cover and name, a progress bar with the
// counts of saved and failed photos, and at the end a summary with "Open folder" and "OK".
// Closing it while it downloads asks first. Owned by the DownloadWndManager. UI thread.
class DownloadProgressWnd : public ctrls::NcWindow {
 public:
  enum State { kDownloading = 0, kFailed = 1, kFinished = 2, kStopped = 3 };
  static constexpr int kWidth = 430;
  static constexpr int kHeight = 239;
  static constexpr int kCoverSide = 140;

  // `total` is 0 while the number of photos is not known yet.
  DownloadProgressWnd(int total, const std::string& album_name, std::filesystem::path folder,
                      const QImage& cover);
  ~DownloadProgressWnd() override;

  // Posted once the window has closed itself; the manager then frees it.
  std::function<void(DownloadProgressWnd* window)> WhenClosed;
  // Before "Open folder" opens the folder.
  std::function<void()> WhenOpenFolder;
  // Opens a folder in the file manager; tests replace it.
  std::function<void(const std::filesystem::path& folder)> open_folder;

  // Takes the downloader over and listens to it.
  void AttachDownloader(std::unique_ptr<jwbase::PhotoDownloader> downloader);
  void OnListReady(int error, int count);
  void OnPhotoDone(bool saved);
  // "Stop download", "OK" and the close box: closes a finished window, and stops a running
  // download (after asking, when `ask`).
  void Stop(bool ask);
  void OpenFolder();

  [[nodiscard]] int state() const { return state_; }
  [[nodiscard]] const std::filesystem::path& folder() const { return folder_; }
  [[nodiscard]] QString status_text() const;
  [[nodiscard]] QString summary_text() const;
  [[nodiscard]] QString counts_text() const;  // "saved | failed", for the tests
  [[nodiscard]] QRect cover_rect() const;
  [[nodiscard]] jwbase::PhotoDownloader* downloader() const { return downloader_.get(); }
  // The buttons by their texts' keys: "Stop download", "Open folder", "OK".
  [[nodiscard]] QWidget* button(const char* key) const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void UpdateCounts();
  void UpdateView();
  void CloseNow();

  int state_ = kDownloading;
  int total_;
  int saved_ = 0;
  int failed_ = 0;
  int progress_position_ = 0;
  int progress_total_ = 0;
  std::filesystem::path folder_;
  bool closing_ = false;  // our own close, which the close event lets through
  QLabel* title_;
  QLabel* status_;
  ui::RichTextView* failure_;
  ui::RichTextView* album_name_;
  QLabel* saved_text_;
  QLabel* failed_text_;
  QLabel* summary_;
  ctrls::ImageCtrl* saved_icon_;
  ctrls::ImageCtrl* failed_icon_;
  ctrls::Button* stop_;
  ctrls::Button* open_;
  ctrls::Button* ok_;
  ctrls::ProgressCtrl* progress_;
  ctrls::StaticRect* cover_frame_;
  ctrls::ZoomImageCtrl* cover_;
  ctrls::ImageCtrl* title_icon_;
  std::unique_ptr<jwbase::PhotoDownloader> downloader_;
};

// The size a cover of `size` is shown at: the longer side at most 140, keeping its proportion.
[[nodiscard]] QSize CoverSize(const QSize& size);

}  // namespace jwtalk
