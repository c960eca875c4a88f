#pragma once

#include "ctrls/delay_call.h"
#include "ctrls/list_view.h"
#include "ctrls/text_labels.h"
#include "feed/feed_reply_edit_panel.h"
#include "net/sigslot.h"
#include "social/feed.h"
#include "ui/size_change_source.h"

#include <QWidget>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace jwbase {
class AsyncHttpRequest;
}  // namespace jwbase

namespace jwtalk {

class FeedReplyAddTableCtrl;
class FeedSession;
class FeedViewsClient;

// The comments under one story: fetched from the service at once, shown one row each in
// order and numbered, merged with the comments that arrive later (stored by the feed session,
// fetched again after a realtime notice, or the user's own while it is being posted), with a
// "View all N Comments" bar and the comment box below. The fetches run on the HTTP thread and
// end with the list. UI thread.
class FeedReplyList : public QWidget, public ui::SizeChangeSource, public sigslot::has_slots<> {
 public:
  static constexpr int kViewAllHeight = 25;

  // Neither is owned; the story outlives the list. `client` may be null (no comment box
  // client, nobody's own comments).
  FeedReplyList(Feed* story, FeedSession* session, FeedViewsClient* client,
                QWidget* parent = nullptr);
  ~FeedReplyList() override;

  // Mode 0: the view-all link offers the count; 1: loads at once; 2: no bar.
  void SetReplyCount(int count, int mode);
  // Adds the rows a few milliseconds' worth at a time, the rest on the next turns of the
  // event loop, so that the window stays responsive however many arrive at once.
  void AddReplies(const std::vector<FeedReply>& replies);
  void AddReply(const FeedReply& reply);
  void LoadComments();
  // Fetches the comments newer than the newest loaded one; while a fetch runs, one more runs
  // after it.
  void LoadNewerComments();
  void ScrollToEnd();
  // Whether the comment box shows below the list (its owner decides).
  void ShowReplyPanel(bool show);

  [[nodiscard]] FeedReplyEditPanel& reply_panel() { return panel_; }
  [[nodiscard]] FeedReplyEdit& reply_edit() { return panel_.edit(); }
  [[nodiscard]] ctrls::ListView& rows() { return rows_; }
  [[nodiscard]] FeedReplyAddTableCtrl& row(int i) const;
  [[nodiscard]] int row_count() const { return rows_.GetCount(); }
  [[nodiscard]] bool view_all_shown() const { return !view_all_.isHidden(); }
  [[nodiscard]] QString view_all_text() const { return link_.text(); }
  [[nodiscard]] const std::vector<FeedReply>& loaded() const { return loaded_; }
  [[nodiscard]] bool newer_running() const { return newer_ != nullptr; }
  [[nodiscard]] bool fetch_done() const;
  // Comments handed over by AddReplies and not yet rows.
  [[nodiscard]] size_t pending_count() const { return incoming_.size(); }

  [[nodiscard]] QSize sizeHint() const override;

  std::function<void(const std::string& link)> LinkCallback;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OnCommentsLoaded(int status, const std::string& body);
  void OnNewerLoaded(int status, const std::string& body);
  void OnDrainTimer();
  void StartDrain();
  void AddIncomingSlice();
  // Where PlaceReplyRow put a comment's row; the larger of two tells what a batch needs.
  enum class Placed { kNot, kInside, kAtEnd };
  // One row, placed by the rules, inside the caller's update of the rows; the caller then
  // calls FinishPlacing once for the batch.
  Placed PlaceReplyRow(const FeedReply& reply);
  // After a batch of rows: renumbers, ends the rows' update and lays the list out; scrolls to
  // the end 100 ms later when a row went there, and repaints a while later when any went in.
  void FinishPlacing(Placed placed);
  void Renumber();
  void UpdateViewAll(int count);
  // Shows the rows' scroll bar exactly when they are taller than the list.
  void UpdateScrollBar();
  void Relayout();
  [[nodiscard]] int RowsHeight() const;

  Feed* story_;              // not owned
  FeedSession* session_;     // not owned
  FeedViewsClient* client_;  // not owned
  ctrls::ListView rows_{this};
  FeedReplyEditPanel panel_{this};
  QWidget view_all_{this};
  ctrls::LinkText link_{&view_all_};
  int64_t self_uid_ = 0;
  std::vector<FeedReply> loaded_;
  int drain_ = 0;
  std::deque<FeedReply> incoming_;
  bool loading_started_ = false;
  bool newer_queued_ = false;
  std::unique_ptr<jwbase::AsyncHttpRequest> request_;
  std::unique_ptr<jwbase::AsyncHttpRequest> newer_;
  ctrls::DelayCall refresh_;
};

}  // namespace jwtalk
