#pragma once

#include "ctrls/mixins.h"
#include "ctrls/nc_window.h"
#include "ctrls/prompt.h"
#include "ctrls/static_rect.h"
#include "ctrls/text_labels.h"
#include "feed/feed_reply_edit_panel.h"
#include "feed/qtf_view.h"
#include "social/feed.h"

#include <QLabel>
#include <QRect>

#include <map>
#include <string>

namespace jwtalk {

class FeedSession;

// The quote of the shared object in a share dialog, as QTF by the story's kind; empty for a
// kind that is not shared this way.
[[nodiscard]] std::string MakeShareQuoteQtf(const Feed& story);

// The share dialog of a story: a quote of what is shared and a comment box whose button shares
// the story's link with the comment on the user's wall. The share runs on the views' pool; the
// button waits for the answer, then the dialog closes (the share count goes up by one), or a
// refusal is told and the comment stays for another try. UI thread.
class FeedShareWindow : public ctrls::TimeAccumulateUserEvent<ctrls::AnimateNcWindow>,
                        public ctrls::PromptOwner {
 public:
  static constexpr int kMaxCommentLength = 300;  // UTF-16 units
  static constexpr int kCascadeStep = 15;

  FeedShareWindow(const Feed& story, FeedSession* session);
  ~FeedShareWindow() override;

  // Opens the dialog when it is closed, brings it to the front and focuses the comment box.
  void Present();
  // The same; a dialog that was closed and gets the rectangle (-1, -1, -1, -1) is cascaded.
  void ShowAt(const QRect& rect);
  void Cascade();
  // Shares the story's link with (the first 300 units of) `comment`.
  void Share(const std::string& comment);

  [[nodiscard]] FeedShareReplyPanel& reply_panel() { return panel_; }
  [[nodiscard]] QtfView& quote() { return quote_; }
  [[nodiscard]] const Feed& story() const { return story_; }
  [[nodiscard]] bool sharing() const { return sharing_; }
  [[nodiscard]] QSize dialog_size() const { return {width_, height_}; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void OnShared(bool accepted);

  FeedShareReplyPanel panel_{this};
  Feed story_;
  FeedSession* session_;  // not owned
  QtfView quote_{this};
  QLabel content_label_{this};
  ctrls::ShadowText title_text_{this};
  int width_ = 0;
  int height_ = 0;
  ctrls::ImageCtrl title_icon_{this};
  bool sharing_ = false;
};

// The open share dialogs of a session, one per story (by biz key); it owns them. UI thread.
class FeedShareWindows {
 public:
  FeedShareWindows() = default;
  ~FeedShareWindows();
  FeedShareWindows(const FeedShareWindows&) = delete;
  FeedShareWindows& operator=(const FeedShareWindows&) = delete;

  // The story's dialog, made (not yet open) when it has none; closing it releases it.
  FeedShareWindow* GetShareWindow(const Feed& story, FeedSession* session);
  [[nodiscard]] FeedShareWindow* Find(const std::string& biz) const;
  // Releases the dialog of `biz` once the event loop is back (it may be closing itself).
  void CloseShareWindow(std::string biz);
  [[nodiscard]] size_t size() const { return windows_.size(); }

 private:
  std::map<std::string, FeedShareWindow*> windows_;
};

}  // namespace jwtalk
