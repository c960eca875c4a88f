#pragma once

#include "base/jwapi/media_records.h"
#include "ctrls/browser_ctrl.h"
#include "ctrls/static_text.h"
#include "ctrls/text_labels.h"
#include "feed/feed_ctrl_for_window.h"
#include "photo/note_page.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace jwtalk {

// The story item of a shared note (kind 102) in its story window: the note is asked of the
// service as soon as the item is made and shown under the story as a page of its own, as tall
// as its text up to 0.45 of the work area; the reload link comes up when it cannot be shown.
// UI thread.
class BlogFeedCtrlBase : public FeedCtrlForWindow {
 public:
  enum NoteState : int { kLoading = 0, kShown = 1, kFailed = 2 };
  static constexpr int kLeastBrowserHeight = 60;
  static constexpr int kBodyMargin = 40;

  BlogFeedCtrlBase(const Feed& feed, FeedSession* session, QWidget* parent = nullptr);
  ~BlogFeedCtrlBase() override;

  // Asks the service for the note, unless a request runs; the reload link's action.
  void RequestNote();
  // The note came: its text, else (after a failure) the one the FQL note table gives.
  void OnNoteLoaded(int result, const jwapi::BlogStruct& blog);
  void OnFqlNote(const std::string& html);
  void UpdateView();
  void OnBodySize(int width, int height);
  void OnDocumentComplete(const std::string& url);
  void OnNewWindow(const std::string& url, uint32_t flags);
  void OnReplyLink(const std::string& link) override;
  int LayoutParts() override;

  [[nodiscard]] int note_state() const { return state_; }
  [[nodiscard]] bool requesting() const { return requesting_; }
  [[nodiscard]] int browser_height() const { return browser_height_; }
  [[nodiscard]] int max_browser_height() const { return max_browser_height_; }
  [[nodiscard]] ctrls::BrowserCtrl& browser() const { return *browser_; }
  [[nodiscard]] QWidget& browser_box() { return box_; }
  [[nodiscard]] ctrls::LinkText& failure_link() { return failure_; }
  [[nodiscard]] ctrls::StaticText& loading_text() { return loading_; }
  [[nodiscard]] const NotePageFile* page() const { return page_ ? &*page_ : nullptr; }

 private:
  void ShowPage(const std::string& html);
  [[nodiscard]] int64_t NoteId() const;

  QWidget box_{this};
  std::unique_ptr<ctrls::BrowserCtrl> browser_;
  ctrls::StaticText loading_{this};
  ctrls::LinkText failure_{this};
  int state_ = kLoading;
  bool requesting_ = false;
  int browser_height_ = 0;
  int max_browser_height_ = 0;
  std::optional<NotePageFile> page_;
};

}  // namespace jwtalk
