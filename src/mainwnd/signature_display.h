#pragma once

#include "ctrls/mixins.h"
#include "ui/rich_text_view.h"

#include <QColor>
#include <QImage>

#include <functional>
#include <string>

namespace jwtalk {

// The user's own status, read-only, with a white glow behind its text: the rich form (an HTML
// fragment with links and pictures) while the view lacks the focus, the plain text as typed
// while it has it. The view takes no focus by itself, shows no scroll bar and keeps its height
// to its text; where its parent cuts the text off, the last line shown ends in an ellipsis.
// UI thread.
class SignatureDisplay : public ctrls::FocusCallbacksCtrl<ui::RichTextView> {
 public:
  explicit SignatureDisplay(QWidget* parent = nullptr);

  // A left press on the view, after the view's own handling of it.
  std::function<void()> WhenClick;

  // Keeps both forms and shows the one the focus asks for.
  void SetStatus(const std::string& plain, const std::string& rich);
  [[nodiscard]] const std::string& plain_text() const { return plain_; }
  [[nodiscard]] const std::string& rich_text() const { return rich_; }

  void SetTextColor(const QColor& color) { text_color_ = color; }
  [[nodiscard]] const QColor& text_color() const { return text_color_; }

  // Lays the text out again and repaints.
  virtual void Reflow();
  // The QTF as shown: the status line's font and spacing and the text colour around it.
  virtual void DecorateQtf(std::string& qtf) const;

  QColor glow_color{255, 255, 255};
  int glow_width = 2;

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Show(bool plain);
  void FitHeight();
  // The room its parent shows of the text: a status longer than that ends in an ellipsis at
  // the end of the last line shown (the tooltip has it whole). Empty before the view is laid out.
  [[nodiscard]] QSize ShownRoom() const;

  std::string plain_;
  std::string rich_;
  QColor text_color_{0, 0, 0};
  QImage glow_;  // the glow of the text as last laid out; made again when it is null
};

}  // namespace jwtalk
