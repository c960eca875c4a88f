#pragma once

#include "ctrls/browser_ctrl.h"
#include "ctrls/static_text.h"
#include "ctrls/text_labels.h"
#include "photo/note_page.h"
#include "photo/pic_video_feed_window.h"
#include "social/async_fb_http_req.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace jwtalk {

// The window of a note story (kind 601): the note, read from the service, shown as a page in
// a browser on the left, with the folding comment pane on the right. The page is a private
// file that goes with the window; the browser stays on it, and a link that asks for a new
// window opens in the user's browser when the user clicked it. UI thread.
class BlogFeedWindow : public FoldingFeedWindow {
 public:
  enum State : int { kLoading = 0, kShown = 1, kFailed = 2 };
  static constexpr int kWidth = 1030;
  static constexpr int kHeight = 650;
  // The browser host's new-window flag of a window the user asked for.
  static constexpr uint32_t kUserInitiated = 0x2;

  BlogFeedWindow(const Feed& story, FeedSession* session);
  ~BlogFeedWindow() override;

  void FitToContent() override;

  // Asks the service for the note, unless a request runs; the failure link's action.
  void LoadNote();
  void OnNoteLoaded();
  // Writes the page around the note's HTML and shows it; false when it could not be written.
  bool BuildNotePage(const std::string& reply);
  void ShowState();
  void OnDocumentComplete(const std::string& url);
  void OnNavigateComplete(const std::string& url);
  void OnNewWindow(const std::string& url, uint32_t flags);

  [[nodiscard]] int state() const { return state_; }
  [[nodiscard]] bool loading() const { return request_.IsRunning(); }
  [[nodiscard]] ctrls::BrowserCtrl& browser() const { return *browser_; }
  [[nodiscard]] QWidget& browser_frame() { return frame_; }
  [[nodiscard]] ctrls::StaticText& loading_text() { return loading_; }
  [[nodiscard]] ctrls::LinkText& failure_link() { return failure_; }
  [[nodiscard]] const NotePageFile* page() const { return page_ ? &*page_ : nullptr; }

 private:
  // The note's FQL request; each start forgets what the last one brought.
  class NoteRequest : public kerv::AsyncFBHttpReq {
   public:
    void Restart() {
      response.clear();
      Start();
    }
  };

  QWidget frame_{this};
  std::unique_ptr<ctrls::BrowserCtrl> browser_;
  ctrls::StaticText loading_{this};
  ctrls::LinkText failure_{this};
  int state_ = kLoading;
  int64_t note_id_;
  NoteRequest request_;
  std::optional<NotePageFile> page_;
};

// The window of a shared note (kind 102): the plain story window, 600 wide, whose story item
// shows the note itself under the story.
class SharedNoteFeedWindow : public FeedStoryWindow {
 public:
  static constexpr int kWidth = 600;
  SharedNoteFeedWindow(const Feed& story, FeedSession* session);
  ~SharedNoteFeedWindow() override;
};

}  // namespace jwtalk
