// The own presence as the user and the desktop change it (show, idle, full screen), the
// presences of room members as the contact model takes them, and the friends' statuses of the
// social network.

#include "app/client.h"

#include "base/application_mailbox.h"
#include "base/input_check.h"
#include "base/system_routines.h"
#include "base/thread_pool.h"
#include "chat/chat_jids.h"
#include "config/config_impl.h"
#include "config/user_config_manager.h"
#include "net/logging.h"
#include "net/status.h"
#include "social/friends_status.h"
#include "storage/buddy.h"
#include "storage/chat_domains.h"
#include "storage/data_manager.h"
#include "talk/talk_pump.h"

#include <QPointer>

#include <map>
#include <vector>

namespace jwtalk {
namespace {

constexpr char kQuietKey[] = "quiet.enable";
constexpr char kSavedQuietKey[] = "run.quite-rawvalue";

// The show value a room member's show text stands for; nullopt for none or an unknown text.
std::optional<int> ShowOfText(const std::string& text) {
  // Built on the first call and kept; the match is exact, so "Away" gives nullopt just as an empty
  // text does.
  static const std::map<std::string, int> kShows = {
      {"away", net::Status::kShowAway}, {"xa", net::Status::kShowXa},
      {"dnd", net::Status::kShowDnd},   {"chat", net::Status::kShowChat},
      {"invisible", net::Status::kShowInvisible}};
  const auto found = kShows.find(text);
  return found == kShows.end() ? std::nullopt : std::optional<int>(found->second);
}

}  // namespace

void Client::RequestFriendsStatus() {
  // The query blocks: a worker runs it. The answer is dropped when the Client is gone or the
  // session that asked has ended.
  QPointer<QObject> alive(&timer_owner_);
  jwbase::PrepareApplicationMailbox();
  (void)small_pool_->Post([this, alive, session = own_full_jid_] {
    std::vector<net::Status> statuses = kerv::RequestFriendsStatus();
    jwbase::PostToApplication([this, alive, session, statuses = std::move(statuses)] {
      // Runs on the UI thread. The null test must come first: own_full_jid_ is read through
      // `this`, which is gone once the timer owner is.
      if (alive.isNull() || session != own_full_jid_) {
        return;
      }
      for (const net::Status& status : statuses) {
        OnPresence(status);
      }
    });
  });
}

// Turns a room presence into an ordinary contact presence for OnPresence. The resource is "muc"
// plus the room's node, which keeps a member's rooms apart: u7@host seen in room r12 becomes
// u7@host/mucr12. The person is taken from the real jid if the room reveals it, else from the uid
// inside the nick, else it is taken to be the user.
void Client::UpdateMucPresence(const MucUserPresence& presence) {
  net::Status status;
  status.show = presence.unavailable ? net::Status::kShowNone : net::Status::kShowOnline;
  status.available = !presence.unavailable;
  const std::string resource = "muc" + presence.from.node();
  const std::optional<NickParts> nick = ParseNick(presence.from.resource());
  std::string bare;
  if (presence.jid.IsValid()) {
    bare = presence.jid.BareJid().Str();
  } else if (nick && !nick->uid.empty()) {
    bare = MakeChatJid(nick->uid);
  } else if (data_manager_ && data_manager_->GetSelf() != nullptr) {
    bare = data_manager_->GetSelf()->jid.BareJid().Str();
  }
  status.jid = net::Jid(bare + "/" + resource);
  // A known show text replaces the plain online or none value set above; an unknown one leaves it.
  if (const std::optional<int> show = ShowOfText(presence.show)) {
    status.show = *show;
  }
  if (!presence.status.empty()) {
    status.status = presence.status;
    status.status_present = true;
  }
  status.photo = presence.photo;
  net::LogLine(net::LogSeverity::kVerbose)
      << "udpate muc presence:" << presence.from.resource() << " - " << status.show;
  OnPresence(status);
}

// Sends the new show to the talk thread, then to the chat session, and last writes it to the
// contact model. Without a signed-on self, or when the show is already the current one, nothing is
// sent.
void Client::ChangeShow(int show) {
  if (!data_manager_ || data_manager_->GetSelf() == nullptr) {
    return;
  }
  const Buddy* self = data_manager_->GetSelf();
  const int previous = self->GetShow();
  if (previous == show) {
    return;
  }
  net::Status status;
  status.jid = self->jid.BareJid();
  status.show = show;
  status.priority = 1;
  status.available = show > 0;
  // Capabilities and version go along only when the previous show was no higher than
  // kShowInvisible; a change between higher values, such as online to away, omits them.
  if (previous <= net::Status::kShowInvisible) {
    status.capabilities_present = true;
    status.client_version = "1.127";
  }
  talk_pump_->PostToTalkThread(MSG_PRESENCE_OUT,
                               std::make_unique<net::TypedMessageData<net::Status>>(status));
  if (chat_session_) {
    chat_session_->OnOwnPresence(status);
  }
  // The model's record is const here, so its values are copied, changed and handed back through
  // UpdateBuddy.
  Buddy copy;
  static_cast<BuddyValues&>(copy) = *self;
  copy.UpdateResource(status);
  data_manager_->UpdateBuddy(copy);
}

// Idle moves only a plain online user to away, and away_by_idle_ remembers that it did. An away
// the user chose while the flag is unset therefore survives the return of input.
void Client::OnIdleChanged(bool idle) {
  if (GetPumpState() != PUMP_ONLINE || !data_manager_ || data_manager_->GetSelf() == nullptr) {
    return;
  }
  const int show = data_manager_->GetSelf()->GetShow();
  if (idle && show == net::Status::kShowOnline) {
    ChangeShow(net::Status::kShowAway);
    away_by_idle_ = true;
  } else if (!idle && away_by_idle_ && show == net::Status::kShowAway) {
    ChangeShow(net::Status::kShowOnline);
    away_by_idle_ = false;
  }
}

void Client::SetNoInputTimeout(bool on, int minutes) {
  if (!on) {
    if (input_check_) {
      input_check_->Stop();
      input_check_->SignalIdle.disconnect(this);
    }
    return;
  }
  // An existing checker takes milliseconds, so 5 minutes become 300000; a new one is constructed
  // with minutes.
  const auto threshold_ms = static_cast<uint32_t>(std::max(minutes, 0)) * 60000U;
  if (input_check_) {
    input_check_->Stop();
    input_check_->set_threshold_ms(threshold_ms);
  } else {
    input_check_ = std::make_unique<jwbase::InputCheck>(static_cast<unsigned>(minutes));
  }
  // Disconnecting first keeps a single connection however often the timeout is set, so
  // OnIdleChanged runs once per signal.
  input_check_->SignalIdle.disconnect(this);
  input_check_->SignalIdle.connect(this, &Client::OnIdleChanged);
  input_check_->Start(0);
}

// The full-screen state is recorded even while offline; the quiet setting is touched only online
// and with "notify.auto-busy" on.
void Client::OnFullScreenChanged(bool full_screen) {
  jwbase::AppConfig().SetValue("run.fullscreen", full_screen);
  if (GetPumpState() != PUMP_ONLINE) {
    return;
  }
  UserConfigManager& config = GetUserConfig();
  if (!config.GetBool("notify.auto-busy")) {
    return;
  }
  if (full_screen) {
    // The user's own quiet setting must be saved before the next line overwrites it.
    config.SetUserValue(kSavedQuietKey,
                        config.GetBool(kQuietKey) ? "quiet.enable" : "quiet.disable");
    config.SetUserValue(kQuietKey, true);
    return;
  }
  const std::string saved = config.GetString(kSavedQuietKey);
  // Only the two texts written on entering full screen count as a saved value. With anything else,
  // such as no saved value, the quiet setting stays as it is.
  if (saved == "quiet.enable" || saved == "quiet.disable") {
    config.SetUserValue(kQuietKey, saved == "quiet.enable");
  }
}

}  // namespace jwtalk
