#pragma once

#include "ctrls/async_image_object.h"
#include "ui/qtf.h"
#include "ui/zoom.h"

#include <QColor>
#include <QTextCursor>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QTextDocument;
class TableCtrl;

// One cell of a TableCtrl: lays out and paints the cell's text (a QTextDocument it owns) with
// its pictures and nested tables as live child controls, reports link clicks, and lets the
// user select and copy the text. A feed shows hundreds of cells, so a cell is one plain widget
// and no text editor. Owned by its table. UI thread.
class TdCtrl : public QWidget, public ctrls::EmbeddedCtrlHost {
 public:
  explicit TdCtrl(QWidget* parent = nullptr);
  ~TdCtrl() override;

  // Replaces the text; the controls of the old text are released first.
  ui::QtfReadResult SetQtf(std::string_view qtf);
  // Hands a document over (the cell owns it from now on) and attaches its controls.
  void SetDocument(std::unique_ptr<QTextDocument> doc);
  [[nodiscard]] QTextDocument* document() const;
  void SetZoom(ui::Zoom zoom) { zoom_ = zoom; }  // for the next SetQtf

  // The text's height at a width.
  [[nodiscard]] int GetHeight(int width) const;
  // Places every object's control over its object.
  void SyncCtrls();

  void SetBgColor(const std::string& name);
  void SetCellSize(int width, int height);
  [[nodiscard]] QSize GetStdSize() const { return {width_, height_}; }
  [[nodiscard]] QColor bg_color() const { return bg_color_; }
  [[nodiscard]] QString selected_text() const;

  // A picture of the text needs another size: the cell measures again and reports a change.
  void OnObjectSizeChange(ctrls::AsyncImageCtrl& ctrl) override;
  void OnObjectLink(const std::string& link) override;
  // A nested table's row changed its height.
  void OnNestedTableChanged(TableCtrl* table);

  std::function<void(const std::string& target)> WhenLink;  // the target exactly as written
  std::function<void()> WhenAction;  // the cell's height changed; set by its table

  TableCtrl* nested = nullptr;  // the last table of the cell's text
  uint8_t flags = 0;            // what the cell's markup held

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void ReleaseCtrls();
  // The text measured anew at the cell's width.
  int MeasureHeight();
  [[nodiscard]] QString AnchorAt(QPoint pos) const;
  [[nodiscard]] int PositionAt(QPoint pos) const;
  void CopySelection() const;
  void SelectAll();

  mutable std::unique_ptr<QTextDocument> doc_;  // made on first use
  ui::Zoom zoom_ = ui::kZoomOneToOne;
  int width_ = 1;  // the column's width, with its sign
  int height_ = 1;
  QColor bg_color_;  // invalid: nothing is filled
  QTextCursor selection_;
  bool selecting_ = false;
  QString pressed_anchor_;
  QPoint pressed_at_;
};
