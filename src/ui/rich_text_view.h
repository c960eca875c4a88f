#pragma once

#include "ui/qtf.h"
#include "ui/size_change_source.h"
#include "ui/zoom.h"

#include <QSize>
#include <QTextEdit>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QTextDocument;

namespace ui {

// The framework's rich-text view on QTextEdit: shows a QTF text (or a document handed over)
// read-only, selectable and copyable, scrolls, reports link clicks, and hosts the controls of
// embedded control objects: they are attached when the text is set, placed over their objects
// whenever the layout or the scroll position changes (objects out of sight are moved to
// (-30000, -30000)) and released when the text is cleared or replaced. Reports a change of its
// text's height through WhenSizeChange. A copied selection carries each object as its text
// form. UI thread.
class RichTextView : public QTextEdit, public SizeChangeSource {
 public:
  explicit RichTextView(QWidget* parent = nullptr);
  ~RichTextView() override;

  // Replaces the text; the controls of the old text are released first.
  QtfReadResult SetQtf(std::string_view qtf);
  // Hands a document over (the view owns it from now on).
  void SetDocument(std::unique_ptr<QTextDocument> doc);
  void Clear();

  void SetZoom(Zoom zoom) { zoom_ = zoom; }  // for the next SetQtf
  [[nodiscard]] Zoom zoom() const { return zoom_; }
  // For the next SetQtf: a text that needs more than `room` (from its top-left corner) is cut
  // to end in an ellipsis inside it (ElideDocument); an empty room, the default, cuts nothing.
  void SetElideRoom(QSize room) { elide_room_ = room; }
  [[nodiscard]] QSize elide_room() const { return elide_room_; }

  // The text's height at a width, and at the view's width (100 while it is not positive).
  [[nodiscard]] int GetHeight(int width) const;
  [[nodiscard]] int GetHeight() const;

  // Re-layout after an embedded object changed its size: measures the text, lays it out with
  // the objects measured anew, measures again and runs WhenSizeChange when the heights differ.
  void Relayout();

  // Places every object's control over its object's rectangle (viewport coordinates).
  void SyncCtrls();
  // A view that knows its text holds no control objects skips the placing, which visits every
  // object of the text (the default assumes it may hold some).
  void SetCtrlsPresent(bool present) { ctrls_present_ = present; }

  std::function<void(const std::string& target)> WhenLink;  // the target exactly as written
  // After Qt laid the text out anew: the text's height may have changed.
  std::function<void()> WhenLayout;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void paintEvent(QPaintEvent* event) override;
  [[nodiscard]] QMimeData* createMimeDataFromSelection() const override;

 private:
  void ReleaseCtrls();
  void AttachCtrls();
  void Install(QTextDocument* doc);

  Zoom zoom_ = StdScreenZoom();
  QSize elide_room_;
  // The text's height as last measured at the view's width. Qt re-measures embedded objects
  // whenever it lays a block out again, so the height before a change must be remembered.
  int laid_out_height_ = 0;
  bool ctrls_present_ = true;
  QString pressed_anchor_;
  QPoint pressed_at_;
};

}  // namespace ui
