#pragma once

#include "ctrls/color_slider.h"
#include "skin/palette/skin_entry.h"

#include <QImage>
#include <QRect>
#include <QWidget>

#include <functional>

namespace skin {

// One thumbnail of a picker page: the skin's thumbnail (or its plain colour) under a frame
// that fades between its normal and hover looks; the selected look while selected. A deletable
// item shows a delete mark in its top right corner while the mouse is over it. UI thread.
class SkinThumbnail : public QWidget {
 public:
  enum FrameState { kNormal = 0, kToHover = 1, kToNormal = 2, kHover = 3 };
  static constexpr QRect kDeleteMark{19, 2, 11, 13};

  SkinThumbnail(int index, bool deletable, QWidget* parent);

  void SetSkin(const SkinEntry& entry);
  [[nodiscard]] const SkinEntry& GetSkin() const { return entry_; }
  [[nodiscard]] int index() const { return index_; }
  [[nodiscard]] bool selected() const { return selected_; }
  void SetSelected(bool selected);
  [[nodiscard]] int frame_state() const { return frame_state_; }

  std::function<void(SkinThumbnail&)> WhenClick;
  std::function<void(int id)> WhenDelete;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void LeaveHover();
  void StartFade(FrameState state);
  [[nodiscard]] QImage FrameImage() const;

  SkinEntry entry_;
  bool hover_ = false;
  bool selected_ = false;
  const int index_;
  const bool deletable_;
  int blend_ = 0;  // percent of the way of a fade
  int frame_state_ = kNormal;
  ctrls::MouseEvent2Parent<ctrls::Panel> mark_;
};

// A mix of two pictures of one size channel by channel (alpha too): from + percent × (to -
// from) / 100. A `to` of another size is scaled to `from`'s first.
[[nodiscard]] QImage BlendImages(const QImage& from, const QImage& to, int percent);

}  // namespace skin
