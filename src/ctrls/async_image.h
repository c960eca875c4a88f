#pragma once

#include "base/cache_manager.h"
#include "base/image_entry.h"
#include "ctrls/mixins.h"
#include "ui/size_change_source.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <string>

namespace ctrls {

// The picture of a local file ("file:///" + a path inside the product folder) or of a web
// address, taken from the cached image downloader: a placeholder while it loads, sized from the
// picture with an optional fixed width and/or height, optionally framed, with a link reported
// on a click. UI thread.
class AsyncImageCtrl : public ClickTrackingCtrl<QWidget>,
                       public ui::SizeChangeSource,
                       public sigslot::has_slots<> {
 public:
  // Modes: -2 a head (rounded corners, waiting picture), -1 two-state picture (upper half
  // normal, lower half under the mouse), 0 plain, above 0 framed ("pic0", "pic1" hovered).
  static constexpr int kHeadMode = -2;
  static constexpr int kTwoStateMode = -1;

  explicit AsyncImageCtrl(QWidget* parent = nullptr);
  ~AsyncImageCtrl() override;

  std::function<void()> WhenImageChanged;
  std::function<void(const std::string& link)> WhenClickLink;

  // "file:///" and a path inside the product folder, or a web address (HTML entities decoded)
  // that the downloader fetches only when it is http or https with a host: another shows the
  // failure picture. A web text of 10 characters or fewer is no source.
  void SetSource(const std::string& text);
  void SetImageSize(int width, int height);
  // A text of more than 2 characters is the link (HTML entities decoded); else no link.
  void SetLink(const std::string& text);
  void SetMode(int mode) { mode_ = mode; }
  void SetPlaceholder(const QImage& image) { placeholder_ = image; }
  void SetDefaultImage(const QImage& image) { default_ = image; }
  void SetFailureImage(const QImage& image) { failure_ = image; }
  void SetFallbackImage(const QImage& image) { fallback_ = image; }

  [[nodiscard]] const std::string& GetSource() const { return source_; }
  [[nodiscard]] const std::string& GetLink() const { return link_; }
  [[nodiscard]] int mode() const { return mode_; }
  [[nodiscard]] QSize computed_size() const { return computed_; }
  [[nodiscard]] bool HoldsEntry() const { return static_cast<bool>(entry_); }

  // The entry's picture when one is held, else the fallback picture.
  [[nodiscard]] virtual QImage GetImage() const;
  // Recomputes the size the control needs from the picture and the fixed sizes.
  virtual void UpdateSize();

  // The computed size, applied to the control when both sides are known; else 1 by 1.
  QSize GetStdSize();
  [[nodiscard]] QSize sizeHint() const override;

  // Asks the downloader again for the picture of a web source (a retry after a failure).
  void StartDownload();

  // The full path of `relative` inside the product folder when it names a regular file there
  // of at most the downloader's size cap, after resolving "..", symbolic links and the like;
  // empty otherwise.
  [[nodiscard]] static std::string SafeProductFile(const std::string& relative);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  // Takes the entry of the current source when none is held.
  void TakeEntry();
  // Holds `entry` (from another cache) and follows its signals.
  void AdoptEntry(jwbase::CacheRef<jwbase::ImageEntry> entry);
  [[nodiscard]] bool MouseOver() const { return over_; }

 private:
  void OnClick();
  void OnEntryChanged();
  void OnEntryFailed();
  void OnEntryText() {}
  void ReleaseEntry();
  void ShowFailure();

  int mode_ = 5;
  std::string source_;
  std::string local_path_;  // the checked file of a local source; empty for web sources
  bool local_ = false;
  std::string link_;
  QImage fallback_;
  QImage default_;
  QImage placeholder_;
  QImage failure_;
  jwbase::CacheRef<jwbase::ImageEntry> entry_;
  int fixed_width_ = 30;
  int fixed_height_ = 30;
  QSize computed_;
  bool over_ = false;  // between the enter and leave events
};

}  // namespace ctrls
