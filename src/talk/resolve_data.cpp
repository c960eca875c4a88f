/*
 * Resolves a host with the given resolver, or with ResolveHostWithFallback() if there is none, and
 * carries the addresses back to the pump.
 */
#include "talk/resolve_data.h"

#include "net/logging.h"
#include "talk/talk_pump.h"

namespace jwtalk {

ResolveData::ResolveData(std::string host, HostResolver resolver, bool whole_domain)
    : host_(std::move(host)), resolver_(std::move(resolver)), whole_domain_(whole_domain) {}

bool ResolveData::Run(net::XmppClient* /*client*/) {
  addresses_ = resolver_ ? resolver_(host_) : ResolveHostWithFallback(host_);
  std::string joined;
  for (const auto& address : addresses_) {
    joined += joined.empty() ? address : " " + address;
  }
  net::LogLine(net::LogSeverity::kInfo) << "resolve " << host_ << " to: " << joined;
  // This gives the record away, so no member may be touched afterwards; returning true keeps the
  // talk thread from freeing it too.
  PostBackSelf();
  return true;
}

void ResolveData::OnResult(TalkPump* pump) { pump->OnResolved(host_, addresses_, whole_domain_); }

}  // namespace jwtalk
