#pragma once

#include "talk/host_resolver.h"
#include "talk/pump_data.h"

#include <string>
#include <vector>

namespace jwtalk {

// A name resolution of the log-in: looks the host up on the talk thread and hands the
// addresses to the pump's log-in sequence on the UI thread.
class ResolveData : public PumpData {
 public:
  ResolveData(std::string host, HostResolver resolver, bool whole_domain = false);

  bool Run(net::XmppClient* client) override;  // talk thread
  void OnResult(TalkPump* pump) override;      // UI thread

  [[nodiscard]] const std::string& host() const { return host_; }
  [[nodiscard]] const std::vector<std::string>& addresses() const { return addresses_; }

 private:
  std::string host_;
  HostResolver resolver_;
  bool whole_domain_;
  std::vector<std::string> addresses_;
};

// The resolution of the service's whole XMPP domain, whose addresses feed the rotation.
class ResolveWholeData final : public ResolveData {
 public:
  ResolveWholeData(std::string host, HostResolver resolver)
      : ResolveData(std::move(host), std::move(resolver), /*whole_domain=*/true) {}
};

}  // namespace jwtalk
