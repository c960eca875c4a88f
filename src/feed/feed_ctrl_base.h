#pragma once

#include "ctrls/mixins.h"
#include "feed/table_ctrl.h"
#include "net/sigslot.h"
#include "social/feed.h"
#include "ui/size_change_source.h"

#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>
#include <string>

namespace appdata {
class MenuCmdList;
}  // namespace appdata

namespace jwbase {
class AsyncHttpRequest;
}  // namespace jwbase

namespace jwtalk {

class AsyncHeadCtrl;
class FeedInfoPanel;
class FeedReplyEditPanel;
class FeedReplyList;
class FeedSession;
class FeedViewsClient;

// The base of every story item (list item, window item, toast item): a copy of the story, its
// rendered content, the actor's head picture and the info bar, stacked from the top; it lays
// them out, reports its height through WhenSizeChange after a posted, coalesced relayout, runs
// the links clicked in it, sends comments and likes the story. The session must outlive the
// item; it reaches the application core through the session (GetFeedViewsClient). UI thread.
class FeedCtrlBase : public ctrls::MouseMonitor<QWidget>,
                     public ui::SizeChangeSource,
                     public sigslot::has_slots<> {
 public:
  FeedCtrlBase(const Feed& feed, FeedSession* session, QWidget* parent = nullptr);
  ~FeedCtrlBase() override;

  // Renders the story: mode 1 for list and plain window items, 0 for the picture, video and
  // note forms.
  void RefreshContent(int mode);
  // Creates (true) or deletes (false) the comment list under the bar, as the story window asks.
  void ShowReplyList(bool show);
  // Puts the keyboard focus into the comment box's editor; nothing without a comment box.
  void FocusReplyEdit();
  // The comment box that answers for the item instead of its comment list's own (the story
  // window's, below the list); the list's own box is then hidden. Not owned; null undoes it.
  void SetReplyPanel(FeedReplyEditPanel* panel);
  // The story window's box when one is set, else the comment list's; null without either.
  [[nodiscard]] FeedReplyEditPanel* reply_panel() const;
  // The comment list's send: the id and name replied to (0 and empty for none), the text.
  void SendReply(int64_t reply_to_uid, const QString& reply_to_name, const QString& text);
  // A comment on a status that the user also forwards: the comment and the story's repost text,
  // cut to 140 UTF-16 units, become the user's status.
  void ForwardAsStatus(const std::string& comment);
  [[nodiscard]] QString GetTitleText() const;
  void SetStarred(bool starred);
  void SetLiked(bool liked);

  virtual bool MakeContentQtf(std::string& out, int& kind, int mode);
  virtual void CreateInfoPanel();
  virtual void CreateHeadCtrl(int size, bool with_actor_menu);
  virtual void SetReplyCount(int count);
  virtual void SetLikeCount(int count);
  virtual void SetShareCount(int count);
  // Opens the story's share dialog (cascaded when it was closed).
  virtual void OpenShareWindow();
  [[nodiscard]] virtual int GetMaxContentWidth() const { return -1; }
  virtual int LayoutParts();
  virtual bool OnContentLink(const std::string& link);
  virtual bool OnActorLink(const std::string& link);
  virtual bool OnOtherLink(const std::string& /*link*/) { return false; }
  // Every link clicked in the item arrives here.
  virtual void OnReplyLink(const std::string& link);

  // The info bar's actions.
  void OnLikeClicked();
  void OnCommentClicked();
  void OnFavoriteClicked();
  void PostOpenShareWindow();

  // The actor menu of the head picture.
  void ShowActorMenu();
  void BuildActorMenu(appdata::MenuCmdList& list);
  void OnActorMenu(int command);

  [[nodiscard]] const Feed& feed() const { return feed_; }
  [[nodiscard]] FeedSession* session() const { return session_; }
  [[nodiscard]] TableCtrl& content() { return content_; }
  [[nodiscard]] AsyncHeadCtrl* head() const { return head_.get(); }
  [[nodiscard]] FeedInfoPanel* info_panel() const { return info_.get(); }
  [[nodiscard]] FeedReplyList* reply_list() const { return reply_list_.get(); }
  // The info bar's height (0 without a bar).
  [[nodiscard]] int info_height() const { return info_ ? info_height_ : 0; }
  [[nodiscard]] QSize GetStdSize();
  [[nodiscard]] QSize sizeHint() const override;
  // Whether a comment or a like is on its way (one of each at a time).
  [[nodiscard]] bool sending_reply() const { return sending_reply_; }
  [[nodiscard]] bool like_pending() const { return like_pending_; }
  // Ends the pending like as if the service had answered `status`.
  void FinishLikeForTesting(int status);

  // The item's own timers.
  enum TimerId : int { kRelayoutTimer = 1, kShareTimer = 2, kScrollTimer = 3 };

 protected:
  void resizeEvent(QResizeEvent* event) override;

  // The client of the item's session; null when none is registered.
  [[nodiscard]] FeedViewsClient* client() const;
  void OnPartSizeChanged();
  void PostRelayout();
  void DoRelayout();
  void Relayout();
  // Clears the cached size, lays out again and tells the owner.
  void RelayoutNow();
  void SetInfoPanel(std::unique_ptr<FeedInfoPanel> panel, int height);
  void DeleteInfoPanel();
  // The comment was accepted: the story is followed, the comment list shows it and the count
  // goes up.
  void OnReplySent(bool accepted, const FeedReply& reply);
  // A status story's comment box offers to forward the story with the comment.
  void OfferForward(FeedReplyEditPanel& panel);

  Feed feed_;
  FeedSession* session_;
  TableCtrl content_;
  std::unique_ptr<AsyncHeadCtrl> head_;
  std::unique_ptr<FeedInfoPanel> info_;
  std::unique_ptr<FeedReplyList> reply_list_;
  FeedReplyEditPanel* reply_panel_ = nullptr;  // the story window's box; not owned
  int info_height_ = 0;  // the bar's height: a logical position leaves it 0 until laid out
  std::unique_ptr<jwbase::AsyncHttpRequest> like_request_;
  bool laying_out_ = false;
  QSize cached_;  // the size of the last layout; empty while invalid
  bool sending_reply_ = false;
  bool like_pending_ = false;

 private:
  void OnLikeRequestDone(int status, const std::string& body);
  void OnLikeDone(int status);
  void OnCellCreated(TdCtrl* cell);
};

// True for the text of a status whose message is only pictures: between the first "<br/>" and
// the first "</font>" there is an "<img" and every ">" is followed directly by "<".
[[nodiscard]] bool IsImageOnlyStatusText(const std::string& text);
// The object a like request names: the story's Graph object id, else its id; empty when that
// is no object id ("digits" or "digits_digits").
[[nodiscard]] std::string LikeObjectId(const Feed& feed);

}  // namespace jwtalk
