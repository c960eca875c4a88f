/*
 * Takes notification records from feeds, application notices and other callers and passes them to
 * toast hosts. The main and the chat lane each have their own queue, parked records and host.
 * Submit owns a record once it is handed in: it drops a blocked one, parks one that is not ready
 * and queues the rest for the host. When a host closes, its lane's records are deleted and the
 * host is set aside for later deletion. The session also caches the feed controls that records
 * share, and sums up missed items in quiet mode.
 */
#include "notify/notify_session.h"

#include "base/system_routines.h"
#include "config/config_impl.h"
#include "config/user_config_manager.h"
#include "notify/app_notify.h"
#include "notify/feed_session_source.h"
#include "notify/notify_category.h"
#include "notify/notify_client.h"
#include "notify/notify_feed_source.h"
#include "notify/notify_host.h"
#include "talk/talk_pump.h"
#include "ui/time_callback.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace jwtalk {
namespace {

constexpr int kDefaultQuietMinutes = 5;
constexpr int kNoUserQuietMs = 30 * 60 * 1000;
constexpr int64_t kFeedMaxAgeSeconds = 300;
constexpr int kSummarySeconds = 5;

int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

NotifySession::NotifySession(NotifyClient* client, HostFactory hosts)
    : client_(client),
      make_host_(std::move(hosts)),
      screen_saver_([] { return jwbase::IsScreenSaverRunning(); }),
      play_([](const std::string& name) { jwbase::PlaySoundFile(name); }) {}

NotifySession::~NotifySession() {
  ui::KillTimeCallback(&timer_owner_);
  // The hosts let go of the controls on view while their records, and the cached controls
  // those hold, still exist.
  CloseHosts();
  // Closing an open host has emptied its queue through OnClosed. What is left are records queued
  // while no host was open, and parked ones. feed_ctrls_ has to outlive them, as ~Feed2Notify
  // releases its hold there.
  for (Lane* lane : {&main_, &chat_}) {
    for (NotifyData* record : lane->queue) {
      DeleteRecord(*lane, record);
    }
    lane->queue.clear();
    for (NotifyData* record : lane->parked) {
      DeleteRecord(*lane, record);
    }
    lane->parked.clear();
  }
  main_.host.reset();
  chat_.host.reset();
  retired_.clear();
  feed_ctrls_.clear();
}

void NotifySession::ConnectPump(TalkPump& pump) {
  pump.SignalAppNotify.connect(this, &NotifySession::OnAppNotify);
}

void NotifySession::ConnectFeedSession(FeedSession* feeds, FeedToastFactory make_ctrl) {
  feeds_ = nullptr;
  feed_session_source_.reset();
  if (feeds != nullptr) {
    feed_session_source_ = std::make_unique<FeedSessionSource>(*this, *feeds, std::move(make_ctrl));
    feeds_ = feed_session_source_.get();
  }
}

// Update notices pass even in quiet mode. The toast's menu writes the same keys, for example
// "notify.block-others", so a choice made there applies to the next record.
bool NotifySession::IsBlocked(const NotifyData& record) {
  if (dynamic_cast<const NotifyUpdate*>(&record) != nullptr) {
    return false;
  }
  UserConfigManager& config = client_->GetUserConfig();
  return config.GetBool("notify.block-" + record.GetCategoryOrOthers()) ||
         config.GetBool("quiet.enable");
}

void NotifySession::DeleteRecord(Lane& lane, NotifyData* record) {
  // The client keeps the pending chat record of each friend: it must never point at a
  // deleted one.
  if (lane.chat) {
    client_->ForgetChatNotify(record);
  }
  delete record;
}

void NotifySession::AddNotify(NotifyData* record) { Submit(main_, record); }

void NotifySession::AddChatNotify(NotifyData* record) { Submit(chat_, record); }

void NotifySession::Submit(Lane& lane, NotifyData* record) {
  if (record == nullptr) {
    return;
  }
  if (IsBlocked(*record)) {
    SignalNotifyBlocked();
    DeleteRecord(lane, record);
    return;
  }
  if (!record->IsReady()) {
    // Parked and connected before Prepare, so that a ready signal sent from within Prepare finds
    // the record. Nothing may touch the record after Prepare: such a signal submits it again and
    // may delete it.
    lane.parked.insert(record);
    record->SignalReady.connect(
        this, lane.chat ? &NotifySession::OnChatDataReady : &NotifySession::OnDataReady);
    record->Prepare();
    return;
  }
  // Queued before the host hears of it: Open starts at the first queued record, and AddData
  // expects the new one at the back.
  lane.queue.push_back(record);
  if (lane.host && lane.host->IsOpen()) {
    lane.host->AddData(record);
    return;
  }
  if (screen_saver_ && screen_saver_()) {
    return;  // shown with the next host that opens
  }
  retired_.clear();
  if (!lane.host) {
    if (!make_host_) {
      return;
    }
    lane.host = make_host_(*this, lane.chat, [this, &lane] { OnClosed(lane); });
    if (!lane.host) {
      return;  // stays queued for a later host
    }
  }
  // Open can end in OnClosed, which deletes the queued records and moves the host out of the lane,
  // so neither is used after this call.
  lane.host->Open();
}

void NotifySession::OnDataReady(NotifyData* record) {
  // A signal for a record that is not parked is ignored. Otherwise the record goes through Submit
  // a second time, so blocks set while it was waiting still apply.
  if (main_.parked.erase(record) == 0) {
    return;
  }
  record->SignalReady.disconnect(this);
  record->OnReady();
  AddNotify(record);
}

void NotifySession::OnChatDataReady(NotifyData* record) {
  if (chat_.parked.erase(record) == 0) {
    return;
  }
  record->SignalReady.disconnect(this);
  record->OnReady();
  AddChatNotify(record);
}

void NotifySession::RemoveNotify(NotifyData* record) { Remove(main_, record); }

void NotifySession::RemoveChatNotify(NotifyData* record) { Remove(chat_, record); }

void NotifySession::Remove(Lane& lane, NotifyData* record) {
  const auto found = std::find(lane.queue.begin(), lane.queue.end(), record);
  if (found == lane.queue.end()) {
    return;
  }
  const int index = static_cast<int>(found - lane.queue.begin());
  // The host must see the shorter queue, yet leave the page while the record still exists. With
  // three records and the third on view, it gets index 2, finds two left and shows index 1. If
  // none is left it closes, and OnClosed cannot delete this record too because it is out of the
  // queue already.
  lane.queue.erase(found);
  if (lane.host && lane.host->IsOpen()) {
    lane.host->OnDataRemoved(index);
  }
  DeleteRecord(lane, record);
}

void NotifySession::OnClosed(Lane& lane) {
  std::vector<NotifyData*> shown;
  // Swapped out first, so code reached from a record's deletion finds an empty queue instead of
  // dangling pointers.
  shown.swap(lane.queue);
  for (NotifyData* record : shown) {
    DeleteRecord(lane, record);
  }
  // The host calls this from its own close: it is deleted later, never under its feet.
  if (lane.host) {
    retired_.push_back(std::move(lane.host));
  }
}

void NotifySession::CloseHosts() {
  for (Lane* lane : {&main_, &chat_}) {
    if (lane->host) {
      lane->host->Close();
    }
  }
}

void NotifySession::OnFeed(const Feed& feed) {
  if (NowSeconds() - static_cast<int64_t>(feed.time) > kFeedMaxAgeSeconds || feed.offline) {
    return;
  }
  if (feeds_ != nullptr && feeds_->IsFeedShown(feed.id < 0 ? feed.refbiz : feed.biz)) {
    return;
  }
  UserConfigManager& config = client_->GetUserConfig();
  const std::string category = FeedNotifyCategory(feed);
  // Checked ahead of Submit so that a feed stopped here plays no sound; it raises no
  // SignalNotifyBlocked either. An empty category has no block key of its own.
  if ((!category.empty() && config.GetBool("notify.block-" + category)) ||
      jwbase::AppConfig().GetBool("run.notify-block-all") || config.GetBool("quiet.enable")) {
    return;
  }
  if (config.GetBool("sound.enable")) {
    play_(config.GetString("sound.feed"));
  }
  AddNotify(new Feed2Notify(feed, this));
}

void NotifySession::OnAppNotify(const AppNotify& notice) {
  AddNotify(new AppNotifyData(notice, client_));
}

FeedToastCtrl* NotifySession::GetFeedNotifyCtrl(const Feed& feed) {
  // Records with the same biz share one control, owned by this cache. With no feed source the
  // entry stays without a control, and a later call tries again.
  CachedCtrl& cached = feed_ctrls_[feed.biz];
  if (!cached.ctrl && feeds_ != nullptr) {
    cached.ctrl = feeds_->CreateFeedToastCtrl(feed);
  }
  return cached.ctrl.get();
}

void NotifySession::HoldFeedNotifyCtrl(const Feed& feed) { ++feed_ctrls_[feed.biz].holders; }

void NotifySession::ReleaseFeedNotifyCtrl(const Feed& feed) {
  const auto found = feed_ctrls_.find(feed.biz);
  // With two holders the first release leaves one and keeps the control; the second reaches 0 and
  // deletes it with the entry.
  if (found != feed_ctrls_.end() && --found->second.holders <= 0) {
    feed_ctrls_.erase(found);
  }
}

FeedToastCtrl* NotifySession::CachedFeedCtrl(const std::string& biz) {
  const auto found = feed_ctrls_.find(biz);
  return found != feed_ctrls_.end() ? found->second.ctrl.get() : nullptr;
}

void NotifySession::OnReplyCountChanged(const std::string& biz, int count) {
  if (FeedToastCtrl* ctrl = CachedFeedCtrl(biz)) ctrl->SetReplyCount(count);
}

void NotifySession::OnLikesCountChanged(const std::string& biz, int count) {
  if (FeedToastCtrl* ctrl = CachedFeedCtrl(biz)) ctrl->SetLikeCount(count);
}

void NotifySession::OnShareCountChanged(const std::string& biz, int count) {
  if (FeedToastCtrl* ctrl = CachedFeedCtrl(biz)) ctrl->SetShareCount(count);
}

void NotifySession::OnStarredChanged(const std::string& biz, bool starred) {
  if (FeedToastCtrl* ctrl = CachedFeedCtrl(biz)) ctrl->SetStarred(starred);
}

void NotifySession::OnLikedChanged(const std::string& biz, bool liked) {
  if (FeedToastCtrl* ctrl = CachedFeedCtrl(biz)) ctrl->SetLiked(liked);
}

int NotifySession::QuietSummaryPeriodMs() {
  int minutes = 0;
  // No stored value gives 30 minutes, 10 gives 600000 ms, and 0 falls back to 5 minutes, 300000
  // ms.
  if (!client_->GetUserConfig().GetUserValue("quiet.interval", minutes)) {
    return kNoUserQuietMs;
  }
  // A stored value below one minute would make the timer spin; the default stands instead.
  if (minutes < 1) {
    minutes = kDefaultQuietMinutes;
  }
  return minutes * 60000;
}

void NotifySession::ArmQuietSummary() {
  if (!client_->GetUserConfig().GetBool("quiet.enable")) {
    ui::KillTimeCallback(&timer_owner_);
    return;
  }
  ui::SetTimeCallback(&timer_owner_, -QuietSummaryPeriodMs(), [this] { ShowQuietSummary(); });
}

bool NotifySession::IsQuietSummaryArmed() const { return ui::ExistsTimeCallback(&timer_owner_); }

void NotifySession::ShowQuietSummary() {
  if ((client_->HasMainWindow() && client_->IsMainWindowShown()) || !client_->IsOnline()) {
    return;
  }
  const int notices = feeds_ != nullptr ? feeds_->CountUnreadNotices() : 0;
  const int stories = feeds_ != nullptr ? feeds_->ArrivedFeedCount() : 0;
  const std::string head = "安静模式提醒：您接收到";
  std::string text;
  int page = 0;
  // 3 stories and 2 notices are named in one text that carries page 0; only notices alone carry
  // page 2. Without a feed source both counts are 0 and no balloon appears.
  if (stories > 0 && notices > 0) {
    text =
        head + std::to_string(stories) + "条新鲜事和" + std::to_string(notices) + "条新留言及回复";
  } else if (stories > 0) {
    text = head + std::to_string(stories) + "条新鲜事";
  } else if (notices > 0) {
    text = head + std::to_string(notices) + "条新留言及回复";
    page = 2;
  } else {
    return;
  }
  client_->ShowBalloon("Zarn提醒您:", text, kSummarySeconds,
                       [this, page] { OnQuietSummaryClick(page); });
}

void NotifySession::OnQuietSummaryClick(int page) {
  if (!client_->HasMainWindow()) {
    client_->ShowMainWindow(page);
  }
}

Feed2Notify::Feed2Notify(const Feed& feed, NotifySession* session) : session(session), feed(feed) {
  session->HoldFeedNotifyCtrl(feed);
}

Feed2Notify::~Feed2Notify() { session->ReleaseFeedNotifyCtrl(feed); }

QWidget* Feed2Notify::CreateCtrl() {
  FeedToastCtrl* ctrl = session->GetFeedNotifyCtrl(feed);
  // On null the host has the session remove this record, and closes if the queue is then empty.
  return ctrl != nullptr ? ctrl->widget() : nullptr;
}

}  // namespace jwtalk
