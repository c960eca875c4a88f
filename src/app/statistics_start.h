#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace jwbase {
class StatToolWithTimeEx;
}  // namespace jwbase

namespace jwtalk {

// The addresses of the machine's own host name, as 32-bit numbers in host byte order.
using HostAddressLookup = std::function<std::vector<std::uint32_t>()>;
[[nodiscard]] std::vector<std::uint32_t> OwnHostAddresses();

// Start of statistics at start-up: writes "run.stat-file-path", and unless "main.no-statics" is
// set and while no other process holds the statistics-file mutex, sends the start report (and
// "autorun" for a background start). UI thread.
void BeginStatistics(jwbase::StatToolWithTimeEx& tool, const std::string& stat_file,
                     bool background, const HostAddressLookup& host_addresses);
// The address, the fixed texts, the online-time report and the start report (unsigned).
void StartStatistics(jwbase::StatToolWithTimeEx& tool, const HostAddressLookup& host_addresses);
// "programstart" at every start.
void ReportProgramStart(jwbase::StatToolWithTimeEx& tool);
// "quit", the online time and the blocking form report, at shutdown.
void ReportQuitStatistics(jwbase::StatToolWithTimeEx& tool);

}  // namespace jwtalk
