#pragma once

#include "ctrls/button.h"
#include "ctrls/mixins.h"
#include "ctrls/static_text.h"
#include "ctrls/text_labels.h"

#include <QFont>
#include <QString>
#include <QWidget>

#include <memory>
#include <string>

namespace jwtalk {

class Feed;
class FeedSession;

// The width of a like, comment or share button showing `count`.
[[nodiscard]] int InfoButtonWidth(int count);

// The strip under a story: its posting time and the like, comment and share buttons with their
// counts. The bar acts on no click itself: its owner connects the buttons. `feed` is the
// owner's copy of the story and must outlive the bar. UI thread.
class FeedInfoPanel : public QWidget {
 public:
  FeedInfoPanel(const Feed* feed, FeedSession* session, const std::string& comment_word,
                QWidget* parent = nullptr);
  ~FeedInfoPanel() override;

  virtual void SetReplyCount(int count);
  virtual void SetLikeCount(int count, bool liked);
  virtual void SetShareCount(int count);
  // Places the bar's controls again.
  virtual void Refresh() { BaseLayout(); }

  // Each null when the story has none.
  [[nodiscard]] ctrls::Button* like_button() const { return like_.get(); }
  [[nodiscard]] ctrls::Button* comment_button() const { return comment_.get(); }
  [[nodiscard]] ctrls::Button* share_button() const { return share_.get(); }
  // Status stories only: forwards the status as the user's own.
  [[nodiscard]] ctrls::Button* forward_button() const { return forward_.get(); }
  [[nodiscard]] ctrls::ClickTrackingCtrl<ctrls::StaticText>& time_text() { return *time_; }
  // The story window drops the comment button from its items' bars.
  void RemoveCommentButton() { comment_.reset(); }

 protected:
  void BaseLayout();
  // Every control a layout places gets the vertical place top 2, height 20.
  static void PlaceVert(QWidget* ctrl);
  [[nodiscard]] int TimeTextWidth() const;

  const Feed* feed_;
  std::unique_ptr<ctrls::ClickTrackingCtrl<ctrls::StaticText>> time_;
  std::unique_ptr<ctrls::Button> like_;
  std::unique_ptr<ctrls::Button> comment_;
  std::unique_ptr<ctrls::Button> share_;
  std::unique_ptr<ctrls::Button> forward_;
  std::string comment_word_;
  int reply_count_ = 0;
  int like_count_ = 0;
  int share_count_ = 0;

 private:
  // The time text's width, with the text and font it was measured for.
  mutable int time_width_ = -1;
  mutable QString time_measured_;
  mutable QFont time_font_;
};

// The bar of web stories (stype 709): the time on the left, a "View" link and the share button
// on the right.
class WebFeedInfoPanel : public FeedInfoPanel {
 public:
  WebFeedInfoPanel(const Feed* feed, FeedSession* session, const std::string& comment_word,
                   QWidget* parent = nullptr);
  void Refresh() override { WebLayout(); }
  [[nodiscard]] ctrls::LinkText* view_link() const { return view_.get(); }

 protected:
  void WebLayout();
  std::unique_ptr<ctrls::LinkText> view_;
};

// The web bar in a toast: no time text, 27 pixels high, the view link at the right edge.
class NotiWebFeedInfoPanel : public WebFeedInfoPanel {
 public:
  static constexpr int kBarHeight = 27;

  NotiWebFeedInfoPanel(const Feed* feed, FeedSession* session, const std::string& comment_word,
                       QWidget* parent = nullptr);
  void Refresh() override { ToastWebLayout(); }

 private:
  void ToastWebLayout();
};

// The bar of note stories: it keeps the places of its first layout.
class BlogFeedInfoPanel : public FeedInfoPanel {
 public:
  using FeedInfoPanel::FeedInfoPanel;
  void Refresh() override {}
};

// The toast's bar, which the toast item knows by its type.
class NotifyFeedInfoPanel : public FeedInfoPanel {
 public:
  using FeedInfoPanel::FeedInfoPanel;
};

// The toast's bar of status items.
class StatementNotiFeedInfoPanel : public FeedInfoPanel {
 public:
  using FeedInfoPanel::FeedInfoPanel;
};

}  // namespace jwtalk
