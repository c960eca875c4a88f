#pragma once

#include <QColor>
#include <QPainter>
#include <QWidget>

namespace testing_support {

// A window of four coloured quarters with a white 10 x 10 corner, for tests that read the
// screen: red (200, 0, 0) at the top left, green (0, 160, 0) at the top right, blue (0, 0, 220)
// at the bottom left and yellow (240, 200, 0) at the bottom right.
class PatternWindow final : public QWidget {
 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter p(this);
    const int w = width() / 2;
    const int h = height() / 2;
    p.fillRect(0, 0, w, h, QColor(200, 0, 0));
    p.fillRect(w, 0, width() - w, h, QColor(0, 160, 0));
    p.fillRect(0, h, w, height() - h, QColor(0, 0, 220));
    p.fillRect(w, h, width() - w, height() - h, QColor(240, 200, 0));
    p.fillRect(0, 0, 10, 10, Qt::white);
  }
};

}  // namespace testing_support
