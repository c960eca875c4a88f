#include "ui/ctrl_pos.h"

#include "ui/zoom.h"

#include <QEvent>
#include <QObject>
#include <QRect>
#include <QWidget>

#include <unordered_map>

namespace ui {
namespace {

class PosWatcher;

// Every watched widget's watcher. Positions are set and read many times for each control a
// list item makes: a lookup here is far cheaper than a named property or a search of the
// widget's children. UI thread only, like the widgets. Never destroyed: widgets may outlive
// the statics.
std::unordered_map<const QWidget*, PosWatcher*>& Watchers() {
  static auto* const watchers = new std::unordered_map<const QWidget*, PosWatcher*>();
  return *watchers;
}

// Holds a widget's logical position, re-applies the positions of its children when it is
// resized, and its own when it moves to another parent. One per watched widget, its child: it
// goes with the widget.
class PosWatcher : public QObject {
 public:
  explicit PosWatcher(QWidget* watched) : QObject(watched), watched_(watched) {
    watched->installEventFilter(this);
    Watchers()[watched] = this;
  }
  ~PosWatcher() override { Watchers().erase(watched_); }

  [[nodiscard]] bool HasPos() const { return has_horz || has_vert; }

  PosAxis horz;
  PosAxis vert;
  bool has_horz = false;
  bool has_vert = false;

  bool eventFilter(QObject* /*watched: only its own*/, QEvent* event) override {
    if (event->type() == QEvent::Resize) {
      // Shared, copied only if it changes. While the widget deletes its children, those gone
      // already are null here, and a child going can still resize its parent.
      const QObjectList children = watched_->children();
      for (QObject* child : children) {
        if (child != nullptr && child->isWidgetType() && HasPos(*static_cast<QWidget*>(child))) {
          ApplyPos(*static_cast<QWidget*>(child));
        }
      }
    } else if (event->type() == QEvent::ParentChange && HasPos()) {
      ApplyPos(*watched_);
    }
    return false;
  }

  static bool HasPos(const QWidget& widget) {
    const PosWatcher* watcher = Find(widget);
    return watcher != nullptr && watcher->HasPos();
  }

  static PosWatcher* Find(const QWidget& widget) {
    const auto found = Watchers().find(&widget);
    return found != Watchers().end() ? found->second : nullptr;
  }

 private:
  QWidget* watched_;
};

PosWatcher& EnsureWatched(QWidget& widget) {
  PosWatcher* watcher = PosWatcher::Find(widget);
  return watcher != nullptr ? *watcher : *new PosWatcher(&widget);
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
  PosWatcher& watcher = EnsureWatched(widget_);
  watcher.horz = axis;
  watcher.has_horz = true;
  ApplyPos(widget_);
  return *this;
}

Pos& Pos::SetV(PosAxis axis) {
  PosWatcher& watcher = EnsureWatched(widget_);
  watcher.vert = axis;
  watcher.has_vert = true;
  ApplyPos(widget_);
  return *this;
}

PosAxis HorzPos(const QWidget& widget) {
  const PosWatcher* watcher = PosWatcher::Find(widget);
  return watcher != nullptr ? watcher->horz : PosAxis{};
}

PosAxis VertPos(const QWidget& widget) {
  const PosWatcher* watcher = PosWatcher::Find(widget);
  return watcher != nullptr ? watcher->vert : PosAxis{};
}

void ApplyPos(QWidget& widget) {
  const PosWatcher& watcher = EnsureWatched(widget);
  QWidget* parent = widget.parentWidget();
  if (parent == nullptr) {
    return;
  }
  (void)EnsureWatched(*parent);
  const PosAxis h = watcher.horz;
  const PosAxis v = watcher.vert;
  const QSize size = parent->size();
  widget.setGeometry(QRect(h.Start(size.width()), v.Start(size.height()), h.Length(size.width()),
                           v.Length(size.height())));
}

}  // namespace ui
