// Offers one arbitrary stanza to every listener of the client and to request tasks waiting
// for their answers: nothing may crash, leak or grow without bound.

#include "fake_task_client.h"
#include "net/xml_element.h"
#include "talk/file_share_tasks.h"
#include "talk/message_push_task.h"
#include "talk/muc_listener_tasks.h"
#include "talk/muc_query_tasks.h"
#include "talk/presence_push_task.h"
#include "talk/privacy_tasks.h"
#include "talk/read_session_key_task.h"
#include "talk/roster_task.h"
#include "talk/subscription_tasks.h"
#include "talk/vcard_out_task.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace {

// Serves the listeners, which wait without asking anything first. The request tasks below cannot
// use it, because their Send has to run between construction and StartTask.
template <class T, class... Args>
T* Started(talk_test::FakeTaskClient& client, Args&&... args) {
  return net::StartTask(std::make_unique<T>(&client, std::forward<Args>(args)...));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // Input that does not parse as an element is dropped before a client or task is built, so the
  // work goes into stanzas that can reach a handler.
  if (net::XmlElement::ForStr(input) == nullptr) {
    return 0;
  }
  // The client is local to the call, so each input starts with fresh tasks and fresh ids, and a
  // result does not depend on earlier inputs. The kick request below uses this same address.
  talk_test::FakeTaskClient client("alice@chat.example/pc");
  Started<jwtalk::PresencePushTask>(client);
  Started<jwtalk::MessagePushTask>(client);
  Started<jwtalk::WaitSubscriptionTask>(client);
  Started<jwtalk::WaitSubscribeTask>(client);
  Started<jwtalk::WaitBuddyApplyCount>(client);
  Started<jwtalk::MucWaitInviteTask>(client);
  Started<jwtalk::MucWaitUserPresenceTask>(client);
  Started<jwtalk::WaitRequestFileShared>(client);

  // Request tasks, so that answers of every shape meet a waiting task. Ids run 1, 2, ...
  auto roster = std::make_unique<jwtalk::RosterTask>(&client);
  // The request is prepared while the unique_ptr still owns the task; after the move below, the
  // pointer is empty. The other request tasks follow the same order. Since ids are counted up,
  // moving one of these blocks changes which id a stored input has to carry to answer a given
  // task.
  roster->Send();
  net::StartTask(std::move(roster));
  auto rooms = std::make_unique<jwtalk::MucRoomListTask>(&client);
  rooms->Send();
  net::StartTask(std::move(rooms));
  auto members = std::make_unique<jwtalk::MucRosterTask>(&client, "room@rooms");
  members->Send("member");
  net::StartTask(std::move(members));
  auto privacy = std::make_unique<jwtalk::QueryPrivacyListTask>(&client);
  privacy->Send();
  net::StartTask(std::move(privacy));
  auto vcard = std::make_unique<jwtalk::vCardOutTask>(&client);
  vcard->MakeRequest(net::Jid("bob@chat.example"));
  net::StartTask(std::move(vcard));
  auto key = std::make_unique<jwtalk::ReadSessionKeyTask>(&client);
  key->Send();
  net::StartTask(std::move(key));
  // This task and the two after it take a room or a peer as their target, so an answer can also be
  // tried against tasks that expect a particular sender.
  auto affil = std::make_unique<jwtalk::MucSetAffilTask>(
      &client, jwtalk::MucManagerInfo{"room@rooms", "bob@chat.example", 3});
  affil->Send();
  net::StartTask(std::move(affil));
  auto kick = std::make_unique<jwtalk::MucKickTask>(&client);
  kick->Send(jwtalk::MucKickRequest{"room@rooms", "alice@chat.example/pc", {"bob"}});
  net::StartTask(std::move(kick));
  auto ask = std::make_unique<jwtalk::SendRequestFileShared>(&client);
  ask->Send(jwtalk::RequestFile{net::Jid("bob@chat.example/pc"), "", {"a"}});
  net::StartTask(std::move(ask));

  client.Deliver(std::string(input));
  client.Deliver(std::string(input));  // a second time, after whatever the first one ended
  return 0;
}
