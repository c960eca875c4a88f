// The numbered requests as the user interface posts them, through the real talk thread to a
// Prosody of the test's own: each one puts exactly its stanza on the wire (read off the
// client's outgoing bytes), and each listener request brings its pushed stanza back as the
// pump's signal.

#include "fake_task_client.h"
#include "net/xml_element.h"
#include "net/xmpp_client.h"
#include "pump_session.h"
#include "storage/chat_domains.h"
#include "talk/file_share_tasks.h"
#include "talk/muc_records.h"
#include "talk/roster.h"
#include "talk/talk_extension.h"
#include "talk/xmpp_names.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace jwtalk {
namespace {

using talk_test::Canonical;
using talk_test::Collector;
using talk_test::PumpUser;

// Taps the session's outgoing bytes: every stanza the client sends, with its id made "ID".
class StanzaTap final : public TalkExtension, public sigslot::has_slots<> {
 public:
  void StartListeners(EngineOpenSlot slot, TalkSession& session) override {
    // Connecting for one slot value alone means that calls for other slots add no second
    // connection, which would record stanzas twice.
    if (slot == EngineOpenSlot::kNotices) {
      session.client()->SignalLogOutput.connect(this, &StanzaTap::OnOutput);
    }
  }
  // The whole text is compared, so attribute order and quoting count. Callers bring their golden
  // to the same form with Canonical.
  [[nodiscard]] bool Sent(const std::string& stanza) {
    std::lock_guard lock(mutex_);
    for (const std::string& sent : sent_) {
      if (sent == stanza) {
        return true;
      }
    }
    return false;
  }
  [[nodiscard]] std::string All() {
    std::lock_guard lock(mutex_);
    std::string all;
    for (const std::string& sent : sent_) {
      all += sent + "\n";
    }
    return all;
  }

 private:
  void OnOutput(const char* bytes, int len) {
    // Each chunk of output is parsed by itself, and one that is not a complete element gives null.
    auto stanza = net::XmlElement::ForStr(std::string(bytes, static_cast<std::size_t>(len)));
    if (stanza == nullptr) {
      return;  // the stream header, or a piece of a stanza
    }
    // An id is replaced but never added, so the goldens of presences and messages sent without an
    // id have none either.
    if (stanza->HasAttr(net::kQnId)) {
      stanza->SetAttr(net::kQnId, "ID");
    }
    std::lock_guard lock(mutex_);
    sent_.push_back(stanza->Str());
  }

  // The client's output arrives on the talk thread while the test thread searches the list.
  std::mutex mutex_;
  std::vector<std::string> sent_;  // guarded by mutex_
};

template <class T>
std::unique_ptr<net::MessageData> Typed(T value) {
  // T becomes the payload type, so the argument must have exactly the type that belongs to the
  // request's number.
  return std::make_unique<net::TypedMessageData<T>>(std::move(value));
}

class TalkThreadRequests : public talk_test::PumpSessionTest, public sigslot::has_slots<> {
 protected:
  // The tap has to be in place before the stream opens, or it would miss its StartListeners call.
  // The raw pointer is taken before ownership moves to the pump.
  void BeforeSignOn(PumpUser& ann) override {
    auto tap = std::make_unique<StanzaTap>();
    tap_ = tap.get();
    ann.pump.AddExtension(std::move(tap));
  }
  StanzaTap* tap_ = nullptr;  // owned by Ann's pump
};

TEST_F(TalkThreadRequests, EachRequestSendsItsStanza) {
  const std::string bob = Bare("bob").Str();
  // The room need not exist, nor Bob's phone be signed on: the test reads what Ann's client sends,
  // not what the server makes of it.
  const std::string room = "lobby@" + GroupChatDomain();
  const std::string ns_transfer = Service().ns_transfer;
  struct Case {
    uint32_t id;
    std::unique_ptr<net::MessageData> payload;
    std::string golden;
  };
  const std::string ann = Bare("ann").Str() + "/pc";
  // As the client writes them inside the stream, whose default namespace is the client's.
  std::vector<Case> cases;
  // A payload can only be moved, so the rows are pushed one by one; an initializer list would have
  // to copy them.
  cases.push_back({MSG_SEND_SUBSCRIPTION, Typed(Roster::RosterFor(Bare("bob"), Roster::kSubscribed)),
                   "<iq type='set' id='ID'><query xmlns='jabber:iq:roster'>"
                   "<item jid='" + bob + "'/></query></iq>"});
  // kSubscribe asks for a subscription with a presence, whereas kSubscribed in the row above
  // becomes a roster set.
  cases.push_back({MSG_SEND_SUBSCRIBE, Typed(Roster::RosterFor(Bare("cy"), Roster::kSubscribe)),
                   "<presence to='cy@" + ChatServerDomain() + "' type='subscribe'/>"});
  // The true makes the answer a result. The tap overwrites the id, so this row does not check
  // "ft9".
  cases.push_back({MSG_FILE_SHARE_REQUEST,
                   Typed(RequestResult{net::Jid(bob + "/phone"), "ft9", true}),
                   "<iq type='result' to='" + bob + "/phone' id='ID'>"
                   "<query xmlns='" + ns_transfer + "'/></iq>"});
  cases.push_back({MSG_SEND_FILE_REQUEST,
                   Typed(RequestFile{net::Jid(bob + "/phone"), "", {"notes.txt"}}),
                   "<iq type='get' to='" + bob + "/phone' id='ID'>"
                   "<query xmlns='" + ns_transfer + "'><file>notes.txt</file></query></iq>"});
  // This request needs no data, so its payload is null.
  cases.push_back({MSG_BLOCKED_LIST, nullptr,
                   "<iq type='get' id='ID'><query xmlns='jabber:iq:privacy'>"
                   "<list name='blocked'/></query></iq>"});
  // Entries carry an order number, and the single jid gets 1.
  cases.push_back({MSG_SET_BLOCKED, Typed(std::vector<net::Jid>{Bare("eve")}),
                   "<iq type='set' id='ID'><query xmlns='jabber:iq:privacy'><list name='blocked'>"
                   "<item action='deny' type='jid' order='1' value='eve@" + ChatServerDomain() +
                       "'/></list></query></iq>"});
  // The request holds no reason; the text in the golden is put in by the client.
  cases.push_back({MSG_MUC_KICK, Typed(MucKickRequest{room, ann, {"spammer"}}),
                   "<iq from='" + ann + "' to='" + room + "' id='ID' type='set'>"
                   "<query xmlns='http://jabber.org/protocol/muc#admin'>"
                   "<item nick='spammer' role='none'><reason>Group owner kicked you out!</reason>"
                   "</item></query></iq>"});
  // The 2 in the record comes out as the affiliation 'admin'.
  cases.push_back({MSG_MUC_SET_AFFILIATION, Typed(MucManagerInfo{room, bob, 2}),
                   "<iq type='set' to='" + room + "' id='ID'>"
                   "<query xmlns='http://jabber.org/protocol/muc#admin'>"
                   "<item affiliation='admin' jid='" + bob + "'/></query></iq>"});
  cases.push_back({MSG_MUC_EXIT, Typed(room), "<presence to='" + room + "' type='unavailable'/>"});
  // The invitation is addressed to the room, which passes it on to the user named in the invite
  // element.
  cases.push_back({MSG_MUC_SEND_INVITE, Typed(MucInviteRequest{room, bob, ann, "join us"}),
                   "<message from='" + ann + "' to='" + room + "'>"
                   "<x xmlns='http://jabber.org/protocol/muc#user'><invite to='" + bob + "'>"
                   "<reason>join us</reason></invite></x></message>"});
  for (Case& c : cases) {
    // The payloads are moved out here, so the loop below may use only the id and the golden.
    ann_->pump.PostToTalkThread(c.id, std::move(c.payload));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // All requests are posted before the first check, and the search covers everything sent so
    // far, so the order on the wire does not matter. On a timeout the message lists what was sent.
    EXPECT_TRUE(PumpUser::WaitFor([&] { return tap_->Sent(Canonical(c.golden)); }))
        << tap_->All();
  }
}

}  // namespace
}  // namespace jwtalk
