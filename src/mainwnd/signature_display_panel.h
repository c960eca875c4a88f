#pragma once

#include <QPointer>
#include <QWidget>

namespace jwtalk {

// Hosts the read-only view of the user's status text and clips it: the view lies at the
// panel's full width and a fixed height from the panel's top-left corner, so the panel's own
// height decides how much of the text shows. The panel is transparent. The main panel wraps it
// in ctrls::MouseEvent2Parent, so that mouse events on it and on its view reach the main panel.
// UI thread.
class SignatureDisplayPanel : public QWidget {
 public:
  static constexpr int kDisplayHeight = 400;

  explicit SignatureDisplayPanel(QWidget* parent = nullptr);
  ~SignatureDisplayPanel() override;

  // The status view; the panel owns it from now on and deletes a view it held before.
  void SetDisplay(QWidget* display);
  [[nodiscard]] QWidget* display() const { return display_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void LayoutDisplay();

  QPointer<QWidget> display_;
};

}  // namespace jwtalk
