#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

namespace jwtalk {

// A plain area of one colour with a picture in its middle: the waiting and failure covers of
// the story picture panel. UI thread.
class TransparentCtrl : public QWidget {
 public:
  explicit TransparentCtrl(QWidget* parent = nullptr);
  ~TransparentCtrl() override;

  void SetBackground(const QColor& colour);
  void SetImage(const QImage& picture);
  [[nodiscard]] const QImage& image() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor background_{255, 255, 255};
  QImage picture_;
};

}  // namespace jwtalk
