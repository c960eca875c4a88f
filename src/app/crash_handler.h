#pragma once

#include "base/system_routines.h"

#include <string>

namespace jwtalk {

// Result codes of the crash-report operations.
enum CrashResult : int {
  kCrashOk = 0,
  kCrashNotInstalled = 1,
  kCrashAlreadyInstalled = 2,
  kCrashHandlerNotCreated = 3,
  kCrashNoReportFolder = 4,
  kCrashInvalidAnnotation = 5,
};

// The crash handler of the process: on a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT,
// SIGTRAP), on an alternate signal stack, it writes "<id>.dmp" (the signal and a backtrace) and,
// when there are annotations, "<id>.extra" (the annotations in key order and "CrashTime=") into
// the report folder, which is made private (0700); then it starts the reporter program with the
// report's path and ends the process with exit code 1. Without a reporter, or with
// "MOZ_CRASHREPORTER_NO_REPORT" set, the signal takes its default course instead.
// Installed, annotated and removed on the UI thread; the signal handler only reads what those
// prepared.

// `report_folder` receives the reports; `server_url` (null: none) becomes "ServerURL". Also
// annotates "StartupTime". With "MOZ_CRASHREPORTER_DISABLE" set, installs nothing.
int SetExceptionHandler(const std::string& report_folder, const char* server_url);
// Stores the value, backslashes doubled and line feeds as "\n", under the key. Keys with "=" or a
// line feed, values with a zero byte, and keys that name a secret (password, token, ticket,
// secret) are refused with kCrashInvalidAnnotation: a report leaves the machine.
int AnnotateCrashReport(const std::string& key, const std::string& value);
int UnsetExceptionHandler();

// The reporter: "crashrept" beside the program file when it is an executable file, else none.
// Tests point it elsewhere before SetExceptionHandler; an empty path means none.
void SetCrashReporterPathForTesting(const std::string& path);
// The annotation text as the ".extra" file starts with it.
[[nodiscard]] std::string CrashAnnotationTextForTesting();

// Plugs the handler into the base library's InstallCrashHandler / AddCrashAnnotation /
// RemoveCrashHandler, with the reports going to the folder set before installation. One per
// process (CrashGlue), since the handler may stay installed until the process ends.
class CrashReportGlueImpl final : public jwbase::CrashReportGlue {
 public:
  void set_report_folder(std::string folder) { report_folder_ = std::move(folder); }
  // `app_folder` is the base library's "."; the second argument is the server address.
  int SetExceptionHandler(const std::string& app_folder, const std::string& server_url) override;
  int AnnotateCrashReport(const std::string& key, const std::string& value) override;
  void UnsetExceptionHandler() override;

 private:
  std::string report_folder_;
};

[[nodiscard]] CrashReportGlueImpl& CrashGlue();

}  // namespace jwtalk
