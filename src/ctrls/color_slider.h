#pragma once

#include "ctrls/pic_buttons.h"
#include "ui/look.h"

#include <QChildEvent>
#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

namespace ctrls {

// A plain control painting a background look (none: nothing).
class Panel : public QWidget {
 public:
  explicit Panel(QWidget* parent = nullptr);
  ui::Look background;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// Hands the control's mouse to its parent, moved into the parent's coordinates; a control
// without a parent handles it itself. Its children's mouse events go to the parent as well,
// before the children handle them.
template <class T>
class MouseEvent2Parent : public T {
 public:
  template <class... Args>
  explicit MouseEvent2Parent(Args&&... args) : T(std::forward<Args>(args)...) {
    this->installEventFilter(&children_);
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override { Forward(e, [&] { T::mousePressEvent(e); }); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    Forward(e, [&] { T::mouseReleaseEvent(e); });
  }
  void mouseMoveEvent(QMouseEvent* e) override { Forward(e, [&] { T::mouseMoveEvent(e); }); }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    Forward(e, [&] { T::mouseDoubleClickEvent(e); });
  }

 private:
  static void SendMoved(QWidget& from, QWidget& to, const QMouseEvent& e) {
    QMouseEvent moved(e.type(), from.mapTo(&to, e.position()), e.globalPosition(), e.button(),
                      e.buttons(), e.modifiers());
    QCoreApplication::sendEvent(&to, &moved);
  }
  template <class Own>
  void Forward(QMouseEvent* e, Own own) {
    QWidget* parent = this->parentWidget();
    if (parent == nullptr) {
      own();
      return;
    }
    if (FromChild(*e)) {
      return;  // a child's event that the child left to us: the parent has it already
    }
    SendMoved(*this, *parent, *e);
  }
  [[nodiscard]] bool FromChild(const QMouseEvent& e) const {
    return e.type() == child_type_ && e.timestamp() == child_time_ &&
           e.globalPosition() == child_global_;
  }

  // Watches the children: new ones as they come, their mouse events on to the parent.
  class Children : public QObject {
   public:
    explicit Children(MouseEvent2Parent& owner) : owner_(owner) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (watched == &owner_) {
        if (event->type() == QEvent::ChildAdded) {
          static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
        }
        return false;
      }
      switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
          if (QWidget* parent = owner_.parentWidget(); parent && watched->isWidgetType()) {
            const auto& mouse = *static_cast<QMouseEvent*>(event);
            owner_.child_type_ = mouse.type();
            owner_.child_time_ = mouse.timestamp();
            owner_.child_global_ = mouse.globalPosition();
            SendMoved(*static_cast<QWidget*>(watched), *parent, mouse);
          }
          break;
        default:
          break;
      }
      return false;
    }

   private:
    MouseEvent2Parent& owner_;
  };
  Children children_{*this};
  QEvent::Type child_type_ = QEvent::None;
  quint64 child_time_ = 0;
  QPointF child_global_;
};

// Chooses a colour with three sliders: hue, saturation and intensity. Its value is the colour
// (null at first). UI thread.
class ColorSelectSlider : public QWidget {
 public:
  // The colour the three sliders share.
  struct Model {
    std::vector<std::function<void(double h, double s, double i)>> WhenHsi;
    std::function<void()> WhenChange;
    double h = 0, s = 0, i = 0;
    QColor color;
    bool own_change = false;
    void Set(const QColor& color);
  };

  // One slider: a track stretched over the width and a thumb at the value.
  class SliderPanel : public QWidget {
   public:
    SliderPanel(Model& model, int component, QWidget* parent);
    [[nodiscard]] int PositionOf(double value) const;
    [[nodiscard]] double ValueOf(int x) const;
    [[nodiscard]] int thumb() const { return thumb_; }
    void SetFromModel(double h, double s, double i);
    QImage track, thumb_image;

   protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

   private:
    [[nodiscard]] int ThumbWidth() const;
    void UserMove(int x);
    Model& model_;
    int component_;  // 0 hue, 1 saturation, 2 intensity
    int thumb_ = 0;
    bool dragging_ = false;
    int margin_ = 2;
  };

  explicit ColorSelectSlider(QWidget* parent = nullptr);
  void SetData(const QColor& color);  // a null colour counts as the default (black)
  [[nodiscard]] QColor GetData() const { return model_.color; }
  void SetImages(const QImage& hue, const QImage& saturation, const QImage& intensity,
                 const QImage& thumb);
  [[nodiscard]] Model& model() { return model_; }
  [[nodiscard]] std::array<SliderPanel*, 3> panels() { return {&h_, &s_, &v_}; }

  std::function<void()> WhenAction;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  Model model_;
  SliderPanel h_, s_, v_;
};

// The strip with a text, a picture and OK and Cancel buttons inside the skin picker.
class PromptCtrl : public Panel {
 public:
  explicit PromptCtrl(QWidget* parent = nullptr);
  void SetText(const QString& text, int left, int top, int right, int bottom);
  void SetImage(const QImage& image, int left, int top, int right, int bottom);
  // Animated picture buttons or plain ones, dressed by the skin `skin_key`.
  void SetButtons(const std::string& skin_key, bool animated);
  // The two buttons in use (animated or plain), to hide one or to label it otherwise.
  [[nodiscard]] Button& ok_button();
  [[nodiscard]] Button& cancel_button();

  std::function<void()> WhenOk, WhenCancel;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void PlaceButtons();
  QLabel text_;
  QLabel image_;
  AnimatePicButton animated_ok_, animated_cancel_;
  Button ok_, cancel_;
  bool animated_ = false;
};

}  // namespace ctrls
