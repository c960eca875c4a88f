/*
 * Checks what net::LogLine hands to the two kinds of sink, a formatted line or a record of its
 * fields, and that a CryptString hides its secret when streamed. Sinks and the minimum severity
 * belong to net::Log and not to a single line, so each logging test undoes its settings before it
 * checks the results.
 */
#include "net/logging.h"

#include "net/crypt_string.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(Log, WritesLinesAtOrAboveTheMinimumWithTheirSourceLine) {
  std::vector<std::string> lines;
  net::Log::SetSink([&](net::LogSeverity, std::string_view line) { lines.emplace_back(line); });
  net::Log::SetMinSeverity(net::LogSeverity::kInfo);
  net::LogLine(net::LogSeverity::kVerbose) << "hidden";
  // Must stay directly above the statement it measures, or the expected number is off.
  const int line = __LINE__ + 1;
  net::LogLine(net::LogSeverity::kInfo) << "Connect to: "
                                        << "10.0.0.1:" << 5222;
  net::Log::SetMinSeverity(net::LogSeverity::kError);
  net::LogLine(net::LogSeverity::kWarning) << "also hidden";
  // The sink refers to the local vector, so it has to go before the vector does.
  net::Log::SetSink({});
  net::Log::SetMinSeverity(net::LogSeverity::kInfo);

  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(" INFO logging_test.cpp:" + std::to_string(line) +
                          ": Connect to: 10.0.0.1:5222"),
            std::string::npos)
      << lines[0];
}

TEST(Log, HandsRecordSinksTheUnformattedLine) {
  std::vector<std::string> records;
  net::Log::SetRecordSink([&](const net::LogRecord& r) {
    records.push_back(std::string(net::LogSeverityName(r.severity)) + "|" + std::string(r.file) +
                      "|" + std::to_string(r.line) + "|" + std::string(r.text));
  });
  const int line = __LINE__ + 1;
  net::LogLine(net::LogSeverity::kWarning) << "disk " << 3;
  net::Log::SetRecordSink({});
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], "WARNING|logging_test.cpp|" + std::to_string(line) + "|disk 3");
}

TEST(CryptString, NeverPrintsItsSecret) {
  const net::CryptString secret("hunter2");
  std::ostringstream out;
  out << secret;
  EXPECT_EQ(out.str(), "***");
  EXPECT_EQ(secret.Reveal(), "hunter2");
}

}  // namespace
