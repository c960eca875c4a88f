#pragma once

#include "net/jid.h"
#include "net/sigslot.h"
#include "talk/client_task.h"

#include <string>
#include <vector>

namespace jwtalk {

// The exchange by which two clients agree on a file transfer before its session opens. All
// run on the talk thread.

struct RequestFile {
  net::Jid jid;                    // the other client
  std::string id;                  // the request's iq id (unused when asking)
  std::vector<std::string> files;  // file names, never paths
  friend bool operator==(const RequestFile&, const RequestFile&) = default;
};

struct RequestResult {
  net::Jid jid;
  std::string id;
  bool accepted = false;
};

// Asks the other client (request 23). Whether it accepted is not reported.
class SendRequestFileShared final : public RequestTask {
 public:
  explicit SendRequestFileShared(net::XmppTaskParentInterface* parent)
      : RequestTask(parent, net::XmppEngine::HL_SINGLE) {}
  void Send(const RequestFile& request);
  bool HandleStanza(const net::XmlElement* stanza) override;

 private:
  net::Jid peer_;
};

// Requests from other clients (id 22); the UI side answers them with request 22. A request
// that names no usable file is refused here. Started at engine open.
class WaitRequestFileShared final : public ListenerTask {
 public:
  using ListenerTask::ListenerTask;
  bool HandleStanza(const net::XmlElement* stanza) override;
  sigslot::signal1<const RequestFile&> SignalRequest;
};

// Accepts (an empty result) or declines (a conflict error) a request. Send only.
class SendResponseFileShared final : public ClientTask {
 public:
  explicit SendResponseFileShared(net::XmppTaskParentInterface* parent)
      : ClientTask(parent, net::XmppEngine::HL_SINGLE) {}
  void Send(const RequestResult& result);
};

// The last part of a peer's file name, so that it can never name another folder; empty for a
// name that has no usable part ("", ".", "..", a name ending in a separator).
[[nodiscard]] std::string FileNameOnly(const std::string& name);

}  // namespace jwtalk
