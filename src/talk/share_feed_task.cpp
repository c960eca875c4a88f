/*
 * Packs a feed-share request into one message stanza, with the details as children of a feed
 * element, and hands it to Prepare without awaiting an answer.
 */
#include "talk/share_feed_task.h"

#include "talk/xmpp_names.h"

namespace jwtalk {

void ShareFeedTask::Send(const FeedShareRequest& request) {
  const ServiceNames& names = Service();
  auto message = std::make_unique<net::XmlElement>(net::kQnMessage);
  message->SetAttr(net::kQnType, kStrCommon);
  net::XmlElement* xfeed = message->AddElement(std::make_unique<net::XmlElement>(names.feed_xfeed));
  xfeed->SetAttr(net::kQnType, request.type);
  const std::pair<const net::QName*, std::string> children[] = {
      {&names.feed_resid, request.resource_id},
      {&names.feed_ownerid, std::to_string(request.owner_id)},
      {&names.feed_sharetype, request.share_type},
      {&names.feed_comment, request.comment},
  };
  for (const auto& [name, text] : children) {
    // Empty texts are not skipped, so a share without a comment still carries an empty comment
    // element.
    xfeed->AddElement(std::make_unique<net::XmlElement>(*name))->SetBodyText(text);
  }
  Prepare(std::move(message));
}

}  // namespace jwtalk
