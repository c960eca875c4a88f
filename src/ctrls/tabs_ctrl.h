#pragma once

#include "ctrls/button.h"
#include "ctrls/click_repeating.h"
#include "skin/ctrl_styles.h"

#include <QPointer>
#include <QRect>

#include <functional>
#include <vector>

namespace ctrls {

// A row of tab buttons, each optionally tied to a page (a child of the page area) and a
// companion control, with one current tab. The tabs are owned; pages and companions belong to
// the owner and are only watched. UI thread.
class TabsBase : public QWidget {
 public:
  class Tab : public Button {
   public:
    Tab(TabsBase* owner, int index);

    int index;
    QPointer<QWidget> page;
    QPointer<QWidget> companion;
    // Set while laying out tab lengths from the texts.
    int auto_width = 0;
    int text_height = 0;

   protected:
    // A press makes the tab current (no button press of its own); a left drag past the
    // system's drag distance runs the owner's WhenDrag once.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

   private:
    TabsBase* owner_;
    QPoint press_pos_;
    bool pressed_ = false;
    bool dragged_ = false;
  };

  explicit TabsBase(QWidget* parent = nullptr);
  ~TabsBase() override;

  Tab* InsertTab(int index);
  void RemoveTab(int index);
  void SetActiveTab(int index);
  [[nodiscard]] int FindTab(const QWidget* page) const;

  [[nodiscard]] int GetCount() const { return static_cast<int>(tabs_.size()); }
  [[nodiscard]] Tab* GetTab(int index) const { return tabs_.at(static_cast<size_t>(index)); }
  [[nodiscard]] Tab* current() const { return current_; }
  [[nodiscard]] Tab* previous() const { return previous_; }
  [[nodiscard]] QWidget& page_area() { return *page_area_; }

  std::function<void()> WhenSet;
  std::function<void(Tab*)> WhenDrag;
  bool animate = false;

  virtual void LayoutTabs() {}
  [[nodiscard]] virtual const skin::ButtonStyle& GetTabLook(bool current) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  const std::vector<Tab*>& tabs() const { return tabs_; }

 private:
  void Renumber();
  // Puts `widget` directly above `after` in the stacking order of the children.
  void StackAfter(QWidget* widget, QWidget* after);

  QPointer<Tab> current_;
  QPointer<Tab> previous_;
  QWidget* page_area_;
  std::vector<Tab*> tabs_;
};

// The skinned tab control: the strip on any side of the page area, tab lengths equal within
// the style's limits or from the tab texts, overlapping margins, two repeat buttons scrolling a
// strip that does not fit, and with `animate` a glide of each tab to its new place.
class TabsCtrl : public TabsBase {
 public:
  using Style = skin::TabsCtrlStyle;
  using LayoutDirection = skin::LayoutDirection;

  explicit TabsCtrl(QWidget* parent = nullptr);
  ~TabsCtrl() override;

  // Null: the standard style. Not owned; it must outlive the control.
  void SetStyle(const Style* style);
  [[nodiscard]] const Style& style() const { return *style_; }

  void LayoutTabs() override;
  [[nodiscard]] const skin::ButtonStyle& GetTabLook(bool current) const override;
  // Each tab's rectangle (in tab order) and the page area, for the current size and offset.
  virtual void GetTabRects(std::vector<QRect>& tabs, QRect& view);

  void ScrollPrev();
  void ScrollNext();

  [[nodiscard]] int tab_length() const { return tab_length_; }
  [[nodiscard]] int excess() const { return excess_; }
  [[nodiscard]] int offset() const { return offset_; }
  [[nodiscard]] int min_margin() const { return min_margin_; }
  [[nodiscard]] ClickRepeatingCtrl<Button>& prev_button() { return *prev_; }
  [[nodiscard]] ClickRepeatingCtrl<Button>& next_button() { return *next_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  [[nodiscard]] bool Horizontal() const;
  [[nodiscard]] QRect StripBand() const;
  void AutoLengths(int strip_length);
  void PlaceTab(Tab& tab, const QRect& r);

  const Style* style_;
  ClickRepeatingCtrl<Button>* prev_;
  ClickRepeatingCtrl<Button>* next_;
  int strip_length_ = 0;
  int tab_length_ = 0;
  int offset_ = 0;
  int excess_ = 0;
  int min_margin_ = 0;
};

}  // namespace ctrls
