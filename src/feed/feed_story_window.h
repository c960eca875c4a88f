#pragma once

#include "ctrls/list_view.h"
#include "ctrls/mixins.h"
#include "ctrls/nc_window.h"
#include "ctrls/prompt.h"
#include "ctrls/static_rect.h"
#include "ctrls/text_labels.h"
#include "feed/feed_reply_edit_panel.h"
#include "net/sigslot.h"
#include "social/feed.h"
#include "social/feed_session_host.h"

#include <QRect>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace jwtalk {

class FeedCtrlBase;
class FeedSession;

// One story in a window of its own: the story with its comments in a scrolling list, and a
// comment box below it. It asks the session's realtime poll to watch the story's comments while
// it is open and fetches the newer ones when told; Escape, Ctrl+W and Alt+C close it after a
// prompt (none once the user said so). The picture, video and note windows derive from it.
// UI thread.
class FeedStoryWindow : public ctrls::TimeAccumulateUserEvent<ctrls::AnimateNcWindow>,
                        public ctrls::PromptOwner,
                        public FeedWindow,
                        public sigslot::has_slots<> {
 public:
  static constexpr int kTitleLength = 40;
  static constexpr int kCascadeStep = 30;
  static constexpr int kFocusDelayMs = 500;

  // A plain story window (the story as a FeedCtrlForWindow); not open yet.
  FeedStoryWindow(const Feed& story, FeedSession* session);
  ~FeedStoryWindow() override;

  // Opens the window at the rectangle saved at its last close (cascaded without one, or when
  // that place leaves the work area); an open window is only brought up.
  void ShowAt(const std::optional<QRect>& saved);
  // Sizes the window for its content and centres it vertically in the work area.
  virtual void FitToContent();
  void OnContentSizeChanged(QWidget* content);
  void Cascade();
  // Flashes the task-bar entry once (true), or stops (false).
  void Flash(bool on);
  void FlashTick();
  // A realtime notice: the newer comments of this window's story are fetched.
  void OnNewComments(const std::string& biz, int time);

  // FeedWindow
  void AddressReplyTo(int64_t uid, const std::string& name) override;

  [[nodiscard]] FeedCtrlBase& story_ctrl() const { return *story_ctrl_; }
  [[nodiscard]] ctrls::ListView& story_list() { return story_list_; }
  [[nodiscard]] FeedReplyEditPanel& reply_panel() { return *reply_panel_; }
  [[nodiscard]] const std::string& biz() const { return biz_; }
  // The width the window takes (by the kind of its story and the work area).
  [[nodiscard]] int story_width() const { return width_; }
  [[nodiscard]] QString title_text() const { return title_text_.text(); }
  [[nodiscard]] int flash_count() const { return flash_count_; }

  // The copy of `story` that a story window shows: its template rendered, so that the parsed
  // fields (links, pictures) are filled.
  [[nodiscard]] static Feed RenderedCopy(const Feed& story);

 protected:
  // For the picture, video and note windows: `story_ctrl` shows the rendered copy, `width` is
  // the window's.
  FeedStoryWindow(const Feed& story, FeedSession* session,
                  const std::function<std::unique_ptr<FeedCtrlBase>(const Feed&)>& make_ctrl,
                  int width);

  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Setup();
  void Close();

  std::unique_ptr<FeedCtrlBase> story_ctrl_;
  ctrls::DragingCtrl<QWidget> drag_strip_{this};
  std::unique_ptr<FeedReplyEditPanel> reply_panel_;
  ctrls::ListView story_list_{this};
  int flash_count_ = 0;
  int width_ = 500;
  FeedSession* session_;  // not owned
  ctrls::ImageCtrl title_icon_{this};
  ctrls::ShadowText title_text_{this};
  std::string biz_;
};

}  // namespace jwtalk
