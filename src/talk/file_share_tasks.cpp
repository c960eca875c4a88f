/*
 * Builds and reads the iq stanzas of the request that precedes a transfer. The asking side sends a
 * get with one child per file name and then waits for the reply to its own id. The receiving side
 * reduces each name to its last part and raises SignalRequest with the peer's address and iq id.
 * Both must come back in the RequestResult, since the response is addressed and matched by them.
 */
#include "talk/file_share_tasks.h"

#include "talk/xmpp_names.h"

namespace jwtalk {
namespace {

std::unique_ptr<net::XmlElement> DeclineError(std::string_view condition_type,
                                              const net::QName& condition) {
  auto error = std::make_unique<net::XmlElement>(kQnBareError);
  error->SetAttr(net::kQnType, condition_type);
  error->AddElement(std::make_unique<net::XmlElement>(condition));
  return error;
}

}  // namespace

// Both separators count on any platform, since the peer may run another one: "a/b\c.png" gives
// "c.png". For "dir/" the part after the last separator is empty, and so is the result.
std::string FileNameOnly(const std::string& name) {
  const std::size_t slash = name.find_last_of("/\\");
  std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  if (last == "." || last == "..") {
    return {};
  }
  return last;
}

void SendRequestFileShared::Send(const RequestFile& request) {
  peer_ = request.jid;
  auto iq = MakeIq(std::string(net::kStrGet), peer_, task_id());
  net::XmlElement* query =
      iq->AddElement(std::make_unique<net::XmlElement>(Service().transfer_query));
  for (const std::string& file : request.files) {
    query->AddElement(std::make_unique<net::XmlElement>(Service().transfer_file))
        ->SetBodyText(file);
  }
  Prepare(std::move(iq));
}

bool SendRequestFileShared::HandleStanza(const net::XmlElement* stanza) {
  // Before Send has set a valid peer no stanza is taken as the reply.
  if (!peer_.IsValid() || !MatchResponseIq(stanza, peer_, task_id())) {
    return false;
  }
  // The peer's ids count on their own, so a request of the peer may carry this one.
  const std::string& type = stanza->Attr(net::kQnType);
  if (type != net::kStrResult && type != net::kStrError) {
    return false;
  }
  // A result and an error end the task alike.
  Finish();
  return true;
}

bool WaitRequestFileShared::HandleStanza(const net::XmlElement* stanza) {
  if (!MatchRequestIq(stanza, std::string(net::kStrGet), Service().transfer_query)) {
    return false;
  }
  RequestFile request;
  request.jid = net::Jid(stanza->Attr(net::kQnFrom));
  request.id = stanza->Attr(net::kQnId);
  const net::XmlElement* query = stanza->FirstElement();
  for (const net::XmlElement* file = query->FirstNamed(Service().transfer_file); file != nullptr;
       file = file->NextNamed(Service().transfer_file)) {
    // An unusable name is dropped without failing the rest: "x/a.png" and ".." leave a request for
    // "a.png" alone.
    std::string name = FileNameOnly(file->BodyText());
    if (!name.empty()) {
      request.files.push_back(std::move(name));
    }
  }
  if (request.files.empty()) {
    // Nobody will answer a request without files: refuse it now, as RFC 6120 asks.
    auto error = std::make_unique<net::XmlElement>(net::kQnIq);
    error->SetAttr(net::kQnType, net::kStrError);
    if (stanza->HasAttr(net::kQnFrom)) {
      error->SetAttr(net::kQnTo, stanza->Attr(net::kQnFrom));
    }
    error->SetAttr(net::kQnId, request.id);
    auto stanza_error = std::make_unique<net::XmlElement>(net::kQnError);
    stanza_error->SetAttr(net::kQnType, "modify");
    stanza_error->AddElement(
        std::make_unique<net::XmlElement>(net::QName(net::kNsStanzas, "bad-request")));
    error->AddElement(std::move(stanza_error));
    SendStanza(error.get());
    // The stanza counts as handled although SignalRequest is not raised, so the UI never hears of
    // it.
    return true;
  }
  SignalRequest(request);
  return true;
}

void SendResponseFileShared::Send(const RequestResult& result) {
  // Carries the id of the peer's request, not this task's own, because the peer matches the reply
  // by it.
  auto iq = MakeIq(std::string(result.accepted ? net::kStrResult : net::kStrError), result.jid,
                   result.id);
  if (!result.accepted) {
    iq->AddElement(DeclineError("cancel", kQnConflict));
  }
  iq->AddElement(std::make_unique<net::XmlElement>(Service().transfer_query));
  Prepare(std::move(iq));
}

}  // namespace jwtalk
