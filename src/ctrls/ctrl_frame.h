#pragma once

#include "skin/ctrl_styles.h"
#include "ui/look.h"

#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <array>

class QPainter;
class QWidget;

namespace ctrls {

// A frame around a control's contents, numbered among the control's frames (index 0
// outermost). The frames take their room as the widget's contents margins and paint in it
// before the widget paints. Frames are not owned by the widget. UI thread.
class CtrlFrame {
 public:
  virtual ~CtrlFrame();
  // Deflates `r`, what the frames before it left of the widget, by the frame's widths; runs
  // on every change of the frames and every resize, so a frame carrying a control places it.
  virtual void FrameLayout(QRect& r);
  // Adds the frame's widths to `size`.
  virtual void FrameAddSize(QSize& size);
  virtual void FramePaint(QPainter& painter, const QRect& r) = 0;
  virtual void FrameAdd(QWidget& control);
  virtual void FrameRemove();

  [[nodiscard]] virtual QMargins Margins() const = 0;

 private:
  friend class FrameHost;
  QPointer<QWidget> attached_;
};

// Puts `frame` at `index` of the widget's frames (replacing the one there; past the end it is
// added last), or removes it.
void SetFrame(QWidget& widget, int index, CtrlFrame& frame);
void AddFrame(QWidget& widget, CtrlFrame& frame);
void RemoveFrame(QWidget& widget, CtrlFrame& frame);
[[nodiscard]] int FrameCount(const QWidget& widget);

// One look around its control. Margins with a negative left come from the look. A value type:
// copies share the look.
class AFrame : public CtrlFrame {
 public:
  AFrame() = default;
  explicit AFrame(const skin::AFrame& skin)
      : look(skin.look), margins(skin.margin), edge_paint(skin.edgepaint) {}
  AFrame(const AFrame& other) : look(other.look), margins(other.margins), edge_paint(other.edge_paint) {}
  AFrame& operator=(const AFrame& other);

  void FramePaint(QPainter& painter, const QRect& r) override;
  [[nodiscard]] QMargins Margins() const override;

  ui::Look look;
  QRect margins{QPoint(-1, -1), QPoint(-1, -1)};  // coordinates: left, top, right, bottom widths
  bool edge_paint = false;
};

// A frame whose look follows its control: 0 normal, 1 mouse inside, 2 focus inside (wins over
// the mouse), 3 disabled.
class ActiveFrame : public CtrlFrame {
 public:
  ActiveFrame() = default;
  explicit ActiveFrame(const skin::ActiveFrame& skin);

  void FramePaint(QPainter& painter, const QRect& r) override;
  void FrameAdd(QWidget& control) override;
  void FrameRemove() override;
  [[nodiscard]] QMargins Margins() const override;
  // The look FramePaint chooses now.
  [[nodiscard]] int LookIndex() const;

  std::array<ui::Look, 4> look;
  QRect margins{QPoint(-1, -1), QPoint(-1, -1)};

 private:
  QPointer<QWidget> control_;
  mutable bool computed_ = false;
  mutable QMargins cached_;
};

// Repaints the room of the widget's frames (the owner's call when hover or focus changed).
void RefreshFrames(QWidget& widget);

}  // namespace ctrls
