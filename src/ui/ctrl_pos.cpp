#include "ui/ctrl_pos.h"

#include "ui/zoom.h"

#include <QEvent>
#include <QObject>
#include <QRect>
#include <QVariant>
#include <QWidget>

namespace ui {
namespace {

constexpr char kHorzProperty[] = "ui_pos_h";
constexpr char kVertProperty[] = "ui_pos_v";
constexpr char kWatcherName[] = "ui_pos_watcher";

QVariant AxisToVariant(const PosAxis& axis) {
  return QVariantList{static_cast<int>(axis.align), axis.a, axis.b};
}

PosAxis AxisFromVariant(const QVariant& value) {
  const QVariantList list = value.toList();
  if (list.size() != 3) {
    return PosAxis{};
  }
  return PosAxis{static_cast<PosAxis::Align>(list[0].toInt()), list[1].toInt(), list[2].toInt()};
}

bool HasPos(const QWidget& widget) {
  return widget.property(kHorzProperty).isValid() || widget.property(kVertProperty).isValid();
}

// Re-applies the positions of a parent's children when it is resized, and of a positioned
// widget when it moves to another parent. One per watched widget, its child.
class PosWatcher : public QObject {
 public:
  explicit PosWatcher(QWidget* watched) : QObject(watched) {
    setObjectName(QLatin1String(kWatcherName));
    watched->installEventFilter(this);
  }

  bool eventFilter(QObject* object, QEvent* event) override {
    auto* widget = static_cast<QWidget*>(object);
    if (event->type() == QEvent::Resize) {
      for (QWidget* child : widget->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (HasPos(*child)) {
          ApplyPos(*child);
        }
      }
    } else if (event->type() == QEvent::ParentChange && HasPos(*widget)) {
      ApplyPos(*widget);
    }
    return false;
  }
};

void EnsureWatched(QWidget* widget) {
  if (widget != nullptr && widget->findChild<PosWatcher*>(QLatin1String(kWatcherName),
                                                          Qt::FindDirectChildrenOnly) == nullptr) {
    new PosWatcher(widget);
  }
}

}  // namespace

int PosAxis::Start(int parent) const {
  switch (align) {
    case Align::kLeft:
    case Align::kSize:
      return a;
    case Align::kRight:
      return parent - a - b;
    case Align::kCenter:
      return (parent - b) / 2 + a;
  }
  return a;
}

int PosAxis::Length(int parent) const { return align == Align::kSize ? parent - a - b : b; }

Pos& Pos::LeftPos(int left, int width) { return SetH({PosAxis::Align::kLeft, left, width}); }
Pos& Pos::RightPos(int right, int width) { return SetH({PosAxis::Align::kRight, right, width}); }
Pos& Pos::HSizePos(int left, int right) { return SetH({PosAxis::Align::kSize, left, right}); }
Pos& Pos::HCenterPos(int width, int delta) { return SetH({PosAxis::Align::kCenter, delta, width}); }
Pos& Pos::TopPos(int top, int height) { return SetV({PosAxis::Align::kLeft, top, height}); }
Pos& Pos::BottomPos(int bottom, int height) {
  return SetV({PosAxis::Align::kRight, bottom, height});
}
Pos& Pos::VSizePos(int top, int bottom) { return SetV({PosAxis::Align::kSize, top, bottom}); }
Pos& Pos::VCenterPos(int height, int delta) {
  return SetV({PosAxis::Align::kCenter, delta, height});
}

Pos& Pos::LeftPosZ(int left, int width) { return LeftPos(Zx(left), Zx(width)); }
Pos& Pos::RightPosZ(int right, int width) { return RightPos(Zx(right), Zx(width)); }
Pos& Pos::HSizePosZ(int left, int right) { return HSizePos(Zx(left), Zx(right)); }
Pos& Pos::HCenterPosZ(int width, int delta) { return HCenterPos(Zx(width), Zx(delta)); }
Pos& Pos::TopPosZ(int top, int height) { return TopPos(Zy(top), Zy(height)); }
Pos& Pos::BottomPosZ(int bottom, int height) { return BottomPos(Zy(bottom), Zy(height)); }
Pos& Pos::VSizePosZ(int top, int bottom) { return VSizePos(Zy(top), Zy(bottom)); }
Pos& Pos::VCenterPosZ(int height, int delta) { return VCenterPos(Zy(height), Zy(delta)); }

Pos& Pos::SetH(PosAxis axis) {
  widget_.setProperty(kHorzProperty, AxisToVariant(axis));
  ApplyPos(widget_);
  return *this;
}

Pos& Pos::SetV(PosAxis axis) {
  widget_.setProperty(kVertProperty, AxisToVariant(axis));
  ApplyPos(widget_);
  return *this;
}

PosAxis HorzPos(const QWidget& widget) { return AxisFromVariant(widget.property(kHorzProperty)); }
PosAxis VertPos(const QWidget& widget) { return AxisFromVariant(widget.property(kVertProperty)); }

void ApplyPos(QWidget& widget) {
  EnsureWatched(&widget);
  QWidget* parent = widget.parentWidget();
  if (parent == nullptr) {
    return;
  }
  EnsureWatched(parent);
  const PosAxis h = HorzPos(widget);
  const PosAxis v = VertPos(widget);
  const QSize size = parent->size();
  widget.setGeometry(QRect(h.Start(size.width()), v.Start(size.height()), h.Length(size.width()),
                           v.Length(size.height())));
}

}  // namespace ui
