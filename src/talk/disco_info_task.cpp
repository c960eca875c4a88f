/*
 * Turns a service discovery question into one result stanza. HandleStanza filters for an iq get
 * holding a disco#info query, InfoOf maps the asked node to an identity flag and a feature list,
 * and the answer is built from that entry alone. A node InfoOf does not know makes HandleStanza
 * return false before anything is built or sent.
 */
#include "talk/disco_info_task.h"

#include "net/xmpp_constants.h"
#include "talk/xmpp_names.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace jwtalk {
namespace {

constexpr std::string_view kNsDiscoInfo = "http://jabber.org/protocol/disco#info";
const net::QName kQnDiscoInfoQuery(kNsDiscoInfo, "query");
const net::QName kQnIdentity(kNsDiscoInfo, "identity");
const net::QName kQnFeature(kNsDiscoInfo, "feature");
const net::QName kQnCategory("", "category");
const net::QName kQnVar("", "var");

// What a node of this client answers: the identity with the features of the client, or the
// features of one extension alone.
struct NodeInfo {
  bool identity = false;
  std::vector<std::string> features;
};

// An empty version matches no versioned node: without that check a node of the caps name and a
// bare "#" would pass. With caps "c" and version "1.0", "c#1.0" gets the full entry and "c#0.9"
// gets nullopt.
std::optional<NodeInfo> InfoOf(const std::string& node, const std::string& version) {
  const std::string& caps = Service().caps_node;
  if (node.empty() || (!version.empty() && node == caps + "#" + version)) {
    return NodeInfo{true,
                    {std::string(kNsDiscoInfo), std::string(kNsCaps), std::string(kNsPing),
                     std::string(kNsChatStates), std::string(kNsMuc), std::string(kNsMucUser),
                     Service().ns_shake, std::string(kNsFormat), std::string(kNsExt)}};
  }
  if (node == caps + "#" + std::string(kStrShareFeature)) {
    return NodeInfo{false, {Service().ns_transfer}};
  }
  return std::nullopt;
}

}  // namespace

bool DiscoInfoTask::HandleStanza(const net::XmlElement* stanza) {
  if (stanza->Name() != net::kQnIq || stanza->Attr(net::kQnType) != net::kStrGet) {
    return false;
  }
  const net::XmlElement* query = stanza->FirstElement();
  if (query == nullptr || query->Name() != kQnDiscoInfoQuery) {
    return false;
  }
  const std::string& node = query->Attr(kQnNode);
  const std::optional<NodeInfo> info = InfoOf(node, *version_);
  if (!info) {
    return false;
  }
  net::XmlElement result(net::kQnIq);
  result.SetAttr(net::kQnType, net::kStrResult);
  result.SetAttr(net::kQnId, stanza->Attr(net::kQnId));
  // A question without a sender gets an answer without a "to" attribute.
  if (stanza->HasAttr(net::kQnFrom)) {
    result.SetAttr(net::kQnTo, stanza->Attr(net::kQnFrom));
  }
  auto* answer = result.AddElement(std::make_unique<net::XmlElement>(kQnDiscoInfoQuery));
  // The node is echoed so that the asker can tell which of its questions this answers.
  if (!node.empty()) {
    answer->SetAttr(kQnNode, node);
  }
  if (info->identity) {
    auto* identity = answer->AddElement(std::make_unique<net::XmlElement>(kQnIdentity));
    identity->SetAttr(kQnCategory, "client");
    identity->SetAttr(net::kQnType, "pc");
    identity->SetAttr(kQnName, "Zarn");
  }
  for (const std::string& feature : info->features) {
    answer->AddElement(std::make_unique<net::XmlElement>(kQnFeature))->SetAttr(kQnVar, feature);
  }
  SendStanza(&result);
  return true;
}

}  // namespace jwtalk
