/*
 * Feeds the statistics tool through the life of the process: the start report, the program-start
 * mark and the quit report. BeginStatistics decides whether statistics run at all and then lets
 * StartStatistics fill in the parameters, start the online timer and send. The tool is the
 * caller's and carries its parameters from one call to the next, so values are set before the call
 * that reports them.
 */
#include "app/statistics_start.h"

#include "app/version_record.h"
#include "base/stat_tool.h"
#include "base/system_routines.h"
#include "config/config_impl.h"
#include "config/stat_config.h"
#include "net/logging.h"
#include "platform/named_mutex.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <memory>

namespace jwtalk {
namespace {

// 600000 ms is ten minutes.
constexpr unsigned kOnlineTimeIntervalMs = 600000;

struct AddrInfoFree {
  void operator()(addrinfo* info) const { freeaddrinfo(info); }
};

}  // namespace

std::vector<std::uint32_t> OwnHostAddresses() {
  char host[256] = {};
  // The last byte is kept out of reach, so a name that fills the buffer still ends in a zero.
  if (gethostname(host, sizeof(host) - 1) != 0) {
    return {};
  }
  addrinfo hints{};
  // Asking for IPv4 alone is what makes the cast to sockaddr_in below valid for each result.
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &found) != 0) {
    return {};
  }
  // Frees the whole list on return, also when push_back throws.
  const std::unique_ptr<addrinfo, AddrInfoFree> owner(found);
  std::vector<std::uint32_t> addresses;
  for (const addrinfo* it = found; it != nullptr; it = it->ai_next) {
    const auto* address = reinterpret_cast<const sockaddr_in*>(it->ai_addr);
    addresses.push_back(ntohl(address->sin_addr.s_addr));
  }
  return addresses;
}

void StartStatistics(jwbase::StatToolWithTimeEx& tool, const HostAddressLookup& host_addresses) {
  tool.set_url(jwbase::AppConfig().GetString("main.staticurl"));
  // An empty host_addresses function means the machine's real addresses; a caller can pass its own
  // lookup instead.
  const std::vector<std::uint32_t> addresses =
      host_addresses ? host_addresses() : OwnHostAddresses();
  if (!addresses.empty()) {
    tool.SetParam("ip", static_cast<int>(addresses.front()));  // signed decimal, as reported
  }
  tool.SetFixedText("productname", "Zarn");
  tool.SetFixedText("typeid", "client");
  jwbase::AdapterIdList adapters;
  if (adapters.Build()) {
    tool.SetFixedAdapterIds(adapters.text);
  }
  tool.SetFixedText("Version", kProgramVersion);
  tool.SetFixedText("subver", kProgramSubVersion);
  tool.StartOnlineTime(kOnlineTimeIntervalMs);
  tool.Send();
}

void BeginStatistics(jwbase::StatToolWithTimeEx& tool, const std::string& stat_file,
                     bool background, const HostAddressLookup& host_addresses) {
  jwbase::ConfigImpl& config = jwbase::AppConfig();
  // Stored ahead of the early returns, so the path is set even when statistics are switched off.
  config.SetValue("run.stat-file-path", stat_file);
  if (config.GetBool("main.no-statics")) {
    return;
  }
  platform::NamedMutex mutex(jwbase::kStatFileMutexName);
  if (!mutex.Create()) {
    net::LogLine(net::LogSeverity::kInfo) << "process start get stat mutex fail!";
    return;
  }
  StartStatistics(tool, host_addresses);
  if (background) {
    // The start report has gone out by now, so this parameter needs a report call of its own.
    tool.SetParam("autorun", 1);
    tool.Report();
  }
}

void ReportProgramStart(jwbase::StatToolWithTimeEx& tool) {
  tool.SetNumber("programstart", 1);
  tool.Report();
}

void ReportQuitStatistics(jwbase::StatToolWithTimeEx& tool) {
  tool.SetParam("quit", 1);
  // The online time is stopped before the form report, which is the last call.
  tool.StopOnlineTime();
  tool.ReportForm();
}

}  // namespace jwtalk
