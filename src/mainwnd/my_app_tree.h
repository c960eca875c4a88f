#pragma once

#include "ctrls/async_image.h"
#include "ctrls/mixins.h"
#include "ctrls/text_labels.h"
#include "ctrls/tree_ctrl.h"
#include "net/sigslot.h"

#include <QLabel>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

namespace jwtalk {

class AppDownloader;
class AppEntrance;
class MainWndClient;
class MyAppTree;
class SetTimeWindow;

// One row of the applications list: the application's icon and name (both open its page), the
// countdown of its timed start, and the small clock link that sets one. UI thread.
class MyAppItemCtrl : public ctrls::MouseMonitor<QWidget>, public sigslot::has_slots<> {
 public:
  static constexpr int kHeight = 30;
  static constexpr int kMinWidth = 200;

  MyAppItemCtrl(AppDownloader& downloader, MyAppTree& tree, AppEntrance& entrance);

  // Opens the page of this row's application.
  void OpenApp();
  // The countdown: hours and minutes left; 0 hides it.
  void OnMinutesLeft(unsigned minutes);
  // A timed start of hours and minutes, or none when `on` is false or the delay is 0.
  void SetTimedStart(bool on, bool repeat, int hours, int minutes);

  [[nodiscard]] int node() const { return node_; }
  void set_node(int node) { node_ = node; }
  [[nodiscard]] std::uint32_t delay() const { return delay_; }
  [[nodiscard]] bool repeat() const { return repeat_; }

  [[nodiscard]] ctrls::LinkText& timed_link() { return timed_link_; }
  [[nodiscard]] ctrls::AsyncImageCtrl& icon() { return icon_; }
  [[nodiscard]] QLabel& countdown() { return countdown_; }
  [[nodiscard]] ctrls::LinkText& name_link() { return name_link_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void MouseIn() override { update(); }
  void MouseOut() override { update(); }

 private:
  [[nodiscard]] AppEntrance* FindEntrance() const;
  void SelectRow();

  ctrls::LinkText timed_link_;
  ctrls::AsyncImageCtrl icon_;
  int node_ = -1;
  QLabel countdown_;
  ctrls::LinkText name_link_;
  MyAppTree& tree_;
  std::uint32_t delay_ = 0;  // ms
  bool repeat_ = false;
  AppDownloader& downloader_;
};

// The list of the user's own applications in the applications tab: one row per application of
// the Client's downloader, rebuilt whenever a new list is ready; a waiting line until the
// first list has come, an empty line when it has none. UI thread.
class MyAppTree : public ctrls::TimeAccumulateUserEvent<ctrls::TreeCtrl>,
                  public sigslot::has_slots<> {
 public:
  static constexpr const char* kWaitingText = "  正在下载列表,请等待...";

  explicit MyAppTree(MainWndClient& client, QWidget* parent = nullptr);
  ~MyAppTree() override;

  // ContentHeight may have changed: after every rebuild, and when the skin's frame changes.
  std::function<void()> WhenContentHeight;

  void RebuildList();
  void OpenSetTimeWindow(int node);
  void ApplySetTime(int node);

  [[nodiscard]] const std::vector<std::unique_ptr<MyAppItemCtrl>>& rows() const { return rows_; }
  [[nodiscard]] MyAppItemCtrl* FindRow(int node) const;
  [[nodiscard]] SetTimeWindow* set_time_window() const { return set_time_window_.get(); }
  [[nodiscard]] AppDownloader* downloader() const { return downloader_; }
  // The rows' height in all: what the tab gives the list.
  [[nodiscard]] int ContentHeight() const;
  void SelectNode(int node);

 protected:
  bool viewportEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FitRows();

  AppDownloader* downloader_;  // the Client's; null without one
  std::vector<std::unique_ptr<MyAppItemCtrl>> rows_;
  std::unique_ptr<SetTimeWindow> set_time_window_;
};

}  // namespace jwtalk
