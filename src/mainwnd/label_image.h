#pragma once

#include <QImage>
#include <QWidget>

namespace jwtalk {

// The separator line beside the section titles of the settings pages: a picture stretched to
// the control's width at its own height, centred down, in the skin's current colours. UI
// thread.
class LabelImage : public QWidget {
 public:
  explicit LabelImage(QWidget* parent = nullptr);
  // The picture as drawn before the skin's colours (ConfigRes "label_image" unless set).
  void SetImage(const QImage& image);
  // The picture as drawn now.
  [[nodiscard]] const QImage& image() const { return shown_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QImage source_;
  QImage shown_;
};

}  // namespace jwtalk
