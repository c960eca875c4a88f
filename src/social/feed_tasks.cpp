/*
 * Builds and reads the XMPP stanzas of the social feed. Every Send only composes a stanza and
 * leaves it with Prepare, so it has to run before the task is started. The HandleStanza methods
 * test type, sender or request id first, return false for what they do not take, and pass accepted
 * values on through signals. The two read-mark tasks use one query form in both directions, for
 * their own requests and for pushes that they acknowledge.
 */
#include "social/feed_tasks.h"

#include "base/jwapi/decimal_text.h"
#include "net/xmpp_constants.h"
#include "social/feed_element.h"
#include "social/graph_settings.h"
#include "talk/xmpp_names.h"

#include <string_view>

namespace jwtalk {
namespace {

// Kept outside the tasks, because a counter inside one would start over with each comment; the
// first comment sent gets id 1.
int64_t g_reply_sequence = 0;  // talk thread only

// Ids 7, 8 and 12 give 7,8,12 and an empty list gives an empty text.
std::string JoinIds(const std::vector<int64_t>& ids) {
  std::string text;
  for (const int64_t id : ids) {
    if (!text.empty()) {
      text += ',';
    }
    text += std::to_string(id);
  }
  return text;
}

net::XmlElement* AppendChild(net::XmlElement* parent, const net::QName& name) {
  return parent->AddElement(std::make_unique<net::XmlElement>(name));
}

bool IsFromFeedDomain(const net::XmlElement& stanza) {
  return net::Jid(stanza.Attr(net::kQnFrom)).domain() == kerv::GetGraphSettings().feed_domain;
}

// Pushes about the own account's notices: from the own server or account, or the feed domain.
bool IsTrustedPush(const net::XmlElement& stanza, const net::Jid& own) {
  return IsFromOwnAccount(stanza, own) || IsFromFeedDomain(stanza);
}

// The remove-notify query of a read-mark push of `kind` from a trusted sender; null otherwise.
const net::XmlElement* ReadMarkQuery(const net::XmlElement* stanza, std::string_view kind,
                                     const net::Jid& own) {
  if (stanza->Name() != net::kQnIq || stanza->Attr(net::kQnType) != net::kStrSet ||
      !IsTrustedPush(*stanza, own)) {
    return nullptr;
  }
  const net::XmlElement* query = stanza->FirstNamed(Service().remove_notify_query);
  // Both read-mark tasks look for the same query element; its type is what keeps one from taking
  // the other's push.
  return query != nullptr && query->Attr(net::kQnType) == kind ? query : nullptr;
}

}  // namespace

// Picks the wire name of what is commented on. type is tested before stype, so an item with type 5
// and stype 701 gives reply_status, not reply_photo. An empty result means no known kind;
// FeedReplyTask then leaves out the type attribute.
std::string ReplyKind(const Feed& feed) {
  if (feed.type == 5) {
    return "reply_status";
  }
  if (feed.type == 6) {
    return "reply_blog";
  }
  if (feed.IsShareKind()) {
    return "reply_share";
  }
  switch (feed.stype) {
    case 201:
      return "reply_like";
    case 202:
      return "reply_play";
    case 203:
      return "reply_update";
    case 204:
      return "reply_change";
    case 205:
    case 206:
      return "reply_friend";
    case 701:
    case 702:
    case 703:
    case 704:
      return "reply_photo";
    default:
      return {};
  }
}

// Listens by stanza type, not for a single answer, because the items come as messages of their own
// beside the answer to the request.
FeedTask::FeedTask(net::XmppTaskParentInterface* parent, int64_t item_start, int64_t notice_start)
    : ClientTask(parent, net::XmppEngine::HL_TYPE),
      item_start_(item_start),
      notice_start_(notice_start) {}

void FeedTask::Send() {
  const ServiceNames& names = Service();
  auto iq = MakeIq(std::string(net::kStrGet), net::Jid(), task_id());
  net::XmlElement* query = AppendChild(iq.get(), names.feed_query);
  AppendChild(query, names.feed_xfeed)->SetAttr(kQnBegin, std::to_string(item_start_));
  // Notice ids are negative here, but their range is asked for in positive numbers: a
  // notice_start_ of -250 sends 250.
  AppendChild(query, names.feed_reply_item)->SetAttr(kQnBegin, std::to_string(-notice_start_));
  Prepare(std::move(iq));
}

int FeedTask::ProcessStart() { return SendPrepared() ? STATE_RESPONSE : STATE_ERROR; }

bool FeedTask::HandleStanza(const net::XmlElement* stanza) {
  const ServiceNames& names = Service();
  if (stanza->Name() == net::kQnIq) {
    // Only the answer to this task's own request, from the own server.
    if (stanza->Attr(net::kQnType) != net::kStrResult ||
        !MatchResponseIq(stanza, net::Jid(), task_id())) {
      return false;
    }
    const net::XmlElement* query = stanza->FirstNamed(names.feed_query);
    const net::XmlElement* xfeed = query ? query->FirstNamed(names.feed_xfeed) : nullptr;
    int64_t item_end = 0;
    if (xfeed == nullptr || !jwapi::ParseDecimal(xfeed->Attr(kQnEnd), item_end)) {
      return false;
    }
    // Sent out before the notice range is parsed, so a receiver cannot count on the second signal
    // following.
    SignalItemRangeEnd(item_end);
    const net::XmlElement* reply = query->FirstNamed(names.feed_reply_item);
    int64_t notice_end = 0;
    if (reply == nullptr || !jwapi::ParseDecimal(reply->Attr(kQnEnd), notice_end)) {
      return false;
    }
    // Passed on as it stands in the answer; the sign change of Send is not undone here.
    SignalNoticeRangeEnd(notice_end);
    return true;
  }
  if (stanza->Name() != net::kQnMessage || stanza->Attr(net::kQnType) != kStrCommon ||
      !IsFromFeedDomain(*stanza)) {
    return false;
  }
  const net::XmlElement* xfeed = stanza->FirstNamed(names.feed_xfeed);
  if (xfeed == nullptr) {
    return false;
  }
  auto feed = std::make_unique<Feed>();
  auto replies = std::make_unique<std::vector<FeedReply>>();
  if (ParseFeedElement(*xfeed, *feed, *replies)) {
    // release gives both objects away: the receiver of the signal has to delete them.
    SignalItems(stanza->Attr(net::kQnFrom), feed.release(), replies.release());
  }
  return true;  // an unusable item is dropped, but it was meant for this task
}

void FeedReplyTask::Send(const FeedReplyRequest& request) {
  const ServiceNames& names = Service();
  const Feed& feed = request.feed;
  auto message = std::make_unique<net::XmlElement>(net::kQnMessage);
  message->SetAttr(net::kQnType, kStrCommon);
  net::XmlElement* xfeed = AppendChild(message.get(), names.feed_xfeed);
  const std::string kind = ReplyKind(feed);
  if (!kind.empty()) {
    xfeed->SetAttr(net::kQnType, kind);
  }
  xfeed->SetAttr(net::kQnId, std::to_string(++g_reply_sequence));
  // For an unknown kind the element stays but is empty, in step with the type attribute left out
  // above.
  AppendChild(xfeed, names.feed_resid)->SetBodyText(kind.empty() ? "" : std::to_string(feed.objid));
  AppendChild(xfeed, names.feed_ownerid)->SetBodyText(std::to_string(feed.actor));
  AppendChild(xfeed, names.feed_replyid)->SetBodyText(std::to_string(request.reply_to));
  AppendChild(xfeed, names.feed_content)->SetBodyText(request.text);
  Prepare(std::move(message));
}

void FeedReplyTask::ResetSequenceForTesting() { g_reply_sequence = 0; }

void ReqFeedReplyTask::Send(const FeedReplyListRequest& request) {
  const ServiceNames& names = Service();
  auto iq = MakeIq(std::string(net::kStrGet), net::Jid(), task_id());
  net::XmlElement* item =
      AppendChild(AppendChild(iq.get(), names.feed_reply_query), names.feed_reply);
  item->SetAttr(kQnStypeAttr, std::to_string(request.feed.stype));
  item->SetAttr(kQnActor, std::to_string(request.feed.actor));
  item->SetAttr(kQnResourceAttr, request.feed.resource);
  item->SetBodyText(JoinIds(request.reply_ids));
  Prepare(std::move(iq));
}

void ReqFeedReplyCountTask::Send(const std::vector<int64_t>& item_ids) {
  const ServiceNames& names = Service();
  auto iq = MakeIq(std::string(net::kStrGet), net::Jid(), task_id());
  net::XmlElement* item =
      AppendChild(AppendChild(iq.get(), names.reply_count_query), names.reply_count_feedreply);
  AppendChild(item, names.reply_count_feedid)->SetBodyText(JoinIds(item_ids));
  Prepare(std::move(iq));
}

bool ReqFeedReplyCountTask::HandleStanza(const net::XmlElement* stanza) {
  const ServiceNames& names = Service();
  if (!MatchResponseIq(stanza, net::Jid(), task_id()) ||
      stanza->Attr(net::kQnType) != net::kStrResult) {
    return false;
  }
  const net::XmlElement* query = stanza->FirstNamed(names.reply_count_query);
  const net::XmlElement* first = query ? query->FirstNamed(names.reply_count_feedreply) : nullptr;
  // Only the first entry is decisive: without both attributes the whole answer is refused, while
  // later entries that are unusable are just skipped.
  if (first == nullptr || !first->HasAttr(net::kQnId) || !first->HasAttr(kQnCount)) {
    return false;
  }
  std::vector<std::pair<int64_t, int32_t>> counts;
  for (const net::XmlElement* item = first; item != nullptr;
       item = item->NextNamed(names.reply_count_feedreply)) {
    int64_t id = 0;
    int32_t count = 0;
    // Entries of id 5 with count 3, id 6 with count -1 and id 7 with no number leave only the pair
    // (5, 3). If none is left, an empty list is still signalled.
    if (jwapi::ParseDecimal(item->Attr(net::kQnId), id) &&
        jwapi::ParseDecimal(item->Attr(kQnCount), count) && count >= 0) {
      counts.emplace_back(id, count);
    }
  }
  // The counts go out before Finish ends the task that holds the signal.
  SignalCounts(counts);
  Finish();
  return true;
}

void FeedReplyReadTask::Send(int64_t notice_id) {
  const ServiceNames& names = Service();
  auto iq = MakeIq(std::string(net::kStrSet), net::Jid(), task_id());
  net::XmlElement* query = AppendChild(iq.get(), names.remove_notify_query);
  query->SetAttr(net::kQnType, kStrRemoveById);
  // The id keeps its sign here, unlike the range in FeedTask: notice -42 is written as -42.
  AppendChild(query, names.remove_notify_id)->SetBodyText(std::to_string(notice_id));
  Prepare(std::move(iq));
}

bool FeedReplyReadTask::HandleStanza(const net::XmlElement* stanza) {
  const net::XmlElement* query = ReadMarkQuery(stanza, kStrRemoveById, GetClient()->jid());
  if (query == nullptr) {
    return false;
  }
  const net::XmlElement* id_element = query->FirstNamed(Service().remove_notify_id);
  int64_t id = 0;
  // The id has to parse before the push is acknowledged, so one that cannot be used gets no answer
  // from here.
  if (id_element == nullptr || !jwapi::ParseDecimal(id_element->BodyText(), id)) {
    return false;
  }
  AcknowledgeIq(GetClient(), *stanza);
  SignalNoticeRead(id);
  return true;
}

// Marks by source, not by id, so one request can cover several notices; MarkNoticesReadByResource
// matches the same pair in the store.
void FeedResourceReadTask::Send(const Feed& feed) {
  const ServiceNames& names = Service();
  auto iq = MakeIq(std::string(net::kStrSet), net::Jid(), task_id());
  net::XmlElement* query = AppendChild(iq.get(), names.remove_notify_query);
  query->SetAttr(net::kQnType, kStrRemoveBySource);
  AppendChild(query, names.remove_notify_stype)->SetBodyText(std::to_string(feed.stype));
  AppendChild(query, names.remove_notify_resource)->SetBodyText(feed.resource);
  Prepare(std::move(iq));
}

bool FeedResourceReadTask::HandleStanza(const net::XmlElement* stanza) {
  const ServiceNames& names = Service();
  const net::XmlElement* query = ReadMarkQuery(stanza, kStrRemoveBySource, GetClient()->jid());
  if (query == nullptr) {
    return false;
  }
  const net::XmlElement* stype_element = query->FirstNamed(names.remove_notify_stype);
  int32_t stype = 0;
  if (stype_element == nullptr || !jwapi::ParseDecimal(stype_element->BodyText(), stype)) {
    return false;
  }
  // The search goes on from stype, so resource has to come after it, in the order that Send writes
  // them.
  const net::XmlElement* resource = stype_element->NextNamed(names.remove_notify_resource);
  if (resource == nullptr) {
    return false;
  }
  AcknowledgeIq(GetClient(), *stanza);
  SignalResourceRead(stype, resource->BodyText());
  return true;
}

}  // namespace jwtalk
