/*
 * Prepares everything a crash report needs while the program runs normally, so that the signal
 * handler has only to open files and write finished bytes. SetExceptionHandler builds the state,
 * makes the report folder private and then takes over the fatal signals; AnnotateCrashReport keeps
 * a sorted table and rebuilds its text after each change. When a signal arrives, OnFatalSignal
 * writes the log's tail, the dump and the annotations, then either starts the reporter and exits
 * or hands the signal back to the system. UnsetExceptionHandler restores the previous handlers
 * before it frees the state they shared.
 */
#include "app/crash_handler.h"

#include "app/log_file.h"
#include "net/signal_stack.h"
#include "platform/program_path.h"

#include <boost/algorithm/string/replace.hpp>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <optional>

extern char** environ;

namespace jwtalk {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};
constexpr std::size_t kSignalCount = std::size(kFatalSignals);
constexpr const char* kSecretWords[] = {"password", "passwd", "token", "ticket", "secret"};

// Everything below is written on the UI thread while no crash can read it half-made: the handler
// is installed last and removed first.
struct CrashState {
  std::map<std::string, std::string> annotations;  // escaped values, byte-wise key order
  std::string annotation_text;
  std::string reporter_path;
  std::string report_folder;
  bool report = true;
};

std::unique_ptr<CrashState> g_state;  // the annotation table exists while this does
bool g_installed = false;
// What each signal did before installation, index for index with kFatalSignals;
// RemoveSignalHandlers puts these back.
struct sigaction g_previous[kSignalCount];
std::optional<std::string> g_reporter_override;

// A variable that is present but empty counts as not set.
bool EnvSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

std::string DefaultReporterPath() {
  const std::filesystem::path program = platform::ProgramFilePath();
  if (program.empty()) {
    return {};
  }
  return (program.parent_path() / "crashrept").string();
}

// The regular-file test is needed because a directory with search permission also passes access()
// with X_OK.
bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

// Creates the folder when missing and makes it ours alone; false when it is not a folder of
// this user (a link or someone else's) or cannot be made private.
bool MakePrivateFolder(const std::string& folder) {
  if (folder.empty()) {
    return false;
  }
  // The error is dropped because the lstat below decides: whatever went wrong, the path must now
  // be a folder of this user. lstat looks at a link itself, so a link to a folder fails S_ISDIR.
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()) {
    return false;
  }
  return chmod(folder.c_str(), S_IRWXU) == 0;
}

// Backslashes doubled first, then line feeds written as "\n", so that every value is one line.
std::string Escape(const std::string& value) {
  return boost::algorithm::replace_all_copy(boost::algorithm::replace_all_copy(value, "\\", "\\\\"),
                                            "\n", "\\n");
}

// Matches parts of words in any case, so "AuthToken" and "TicketCount" are both refused. The cast
// to unsigned char keeps bytes above 127 within the range that tolower accepts.
bool NamesASecret(const std::string& key) {
  std::string lower = key;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::any_of(std::begin(kSecretWords), std::end(kSecretWords),
                     [&](const char* word) { return lower.find(word) != std::string::npos; });
}

// ---- signal handler: async-signal-safe code only below this line ----

// A fixed buffer that texts and numbers are appended to without allocating.
struct SafeText {
  char data[4096];
  std::size_t size = 0;
  // Text that does not fit is cut without notice. One byte is held back for the closing zero, so
  // at most 4095 characters are kept and data can be passed as a C string after any Add.
  void Add(const char* text, std::size_t length) {
    const std::size_t room = sizeof(data) - 1 - size;
    length = length < room ? length : room;
    std::memcpy(data + size, text, length);
    size += length;
    data[size] = '\0';
  }
  void Add(const char* text) { Add(text, std::strlen(text)); }
  void Add(const std::string& text) { Add(text.data(), text.size()); }
  // Digits come out lowest first and are appended backwards: 120 is stored as 0, 2, 1 and added as
  // "120". The do-while gives zero its one digit, and 24 places are enough for the 20 digits of a
  // 64-bit number.
  void AddNumber(unsigned long long number) {
    char digits[24];
    std::size_t count = 0;
    do {
      digits[count++] = static_cast<char>('0' + number % 10);
      number /= 10;
    } while (number != 0);
    while (count > 0) {
      Add(&digits[--count], 1);
    }
  }
};

// write() may take only part of the data, so the rest is offered again; an error ends the attempt,
// since the handler has no way to report it.
void WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written <= 0) {
      return;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

// O_NOFOLLOW makes the open fail when the name is already a link, and O_CLOEXEC keeps the
// descriptor out of the reporter process.
int CreatePrivateFile(const char* path) {
  return open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
}

// Within the handler the signal being handled is blocked, so the raised one stays pending and
// takes its default action once the handler returns.
void ResumeDefault(int signal_number) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
  raise(signal_number);
}

void OnFatalSignal(int signal_number, siginfo_t*, void*) {
  static volatile sig_atomic_t entered = 0;
  // A second fatal signal, raised while the first is being handled, goes straight to the default
  // action instead of starting another report over the first.
  if (entered != 0 || g_state == nullptr) {
    ResumeDefault(signal_number);
    return;
  }
  entered = 1;
  LogFile::WriteOutForCrash();  // the log's last lines first: they tell what led here
  const CrashState& state = *g_state;
  const auto now = static_cast<unsigned long long>(time(nullptr));

  // Both files share one base name made of the time and the process id: folder "/r", time 1000 and
  // process 42 give "/r/1000-42.dmp" and "/r/1000-42.extra".
  SafeText base;
  base.Add(state.report_folder);
  base.Add("/");
  base.AddNumber(now);
  base.Add("-");
  base.AddNumber(static_cast<unsigned long long>(getpid()));
  SafeText dump_path = base;
  dump_path.Add(".dmp");
  SafeText extra_path = base;
  extra_path.Add(".extra");

  bool written = false;
  const int dump = CreatePrivateFile(dump_path.data);
  if (dump >= 0) {
    SafeText head;
    head.Add("Signal=");
    head.AddNumber(static_cast<unsigned long long>(signal_number));
    head.Add("\nBacktrace:\n");
    WriteAll(dump, head.data, head.size);
    void* frames[64];
    // The variant that writes to a descriptor is used because backtrace_symbols would allocate its
    // result, and the heap may be what broke. At most 64 frames are recorded.
    backtrace_symbols_fd(frames, backtrace(frames, 64), dump);
    written = close(dump) == 0;
  }
  if (!state.annotation_text.empty()) {
    const int extra = CreatePrivateFile(extra_path.data);
    if (extra >= 0) {
      SafeText tail;
      tail.Add("CrashTime=");
      tail.AddNumber(now);
      tail.Add("\n");
      WriteAll(extra, state.annotation_text.data(), state.annotation_text.size());
      WriteAll(extra, tail.data, tail.size);
      close(extra);
    }
  }
  if (state.report && !state.reporter_path.empty()) {
    // The child becomes the reporter with the dump's path as its only argument, and leaves with
    // 127 if the program cannot be started. The parent does not wait for it; _exit skips exit
    // handlers and static destructors, which could fail in a broken process.
    if (fork() == 0) {
      char* const argv[] = {const_cast<char*>(state.reporter_path.c_str()), dump_path.data,
                            nullptr};
      execve(argv[0], argv, environ);
      _exit(127);
    }
    _exit(1);
  }
  static_cast<void>(written);  // with no reporter the crash goes on as the system's own
  ResumeDefault(signal_number);
}

// ---- end of the signal handler ----

bool InstallSignalHandlers() {
  // The other threads of the process take their own alternate stacks as they start.
  net::UseOwnSignalStack();
  void* warm_up[1];
  backtrace(warm_up, 1);  // loads the unwinder now, not inside the handler
  struct sigaction action {};
  action.sa_sigaction = OnFatalSignal;
  // SA_ONSTACK runs the handler on the alternate stack, without which a stack overflow would leave
  // it no room to run.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  bool installed = true;
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    installed &= sigaction(kFatalSignals[i], &action, &g_previous[i]) == 0;
  }
  return installed;
}

void RemoveSignalHandlers() {
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    sigaction(kFatalSignals[i], &g_previous[i], nullptr);
  }
}

// The whole text is built here because the handler must not allocate or walk the map. Keys "B" =
// "2" and "A" = "1" give the lines "A=1" and "B=2".
void RebuildAnnotationText() {
  std::string text;
  for (const auto& [key, value] : g_state->annotations) {
    text += key + "=" + value + "\n";
  }
  g_state->annotation_text = std::move(text);
}

}  // namespace

int SetExceptionHandler(const std::string& report_folder, const char* server_url) {
  // A second installation would save OnFatalSignal itself in g_previous, and the handlers from
  // before the first one would be lost.
  if (g_installed) {
    return kCrashAlreadyInstalled;
  }
  // No state is created here, so later annotations answer kCrashNotInstalled although this call
  // reports success.
  if (EnvSet("MOZ_CRASHREPORTER_DISABLE")) {
    return kCrashOk;
  }
  auto state = std::make_unique<CrashState>();
  state->report = !EnvSet("MOZ_CRASHREPORTER_NO_REPORT");
  const std::string reporter = g_reporter_override.value_or(DefaultReporterPath());
  state->reporter_path = IsExecutableFile(reporter) ? reporter : std::string();
  state->report_folder = report_folder;
  // The state is in place before the signals are taken over, since the handler reads it through
  // g_state.
  g_state = std::move(state);
  if (!MakePrivateFolder(report_folder)) {
    return kCrashNoReportFolder;
  }
  if (!InstallSignalHandlers()) {
    return kCrashHandlerNotCreated;
  }
  g_installed = true;
  if (server_url != nullptr) {
    AnnotateCrashReport("ServerURL", server_url);
  }
  AnnotateCrashReport("StartupTime", std::to_string(std::time(nullptr)));
  return kCrashOk;
}

int AnnotateCrashReport(const std::string& key, const std::string& value) {
  if (g_state == nullptr) {
    return kCrashNotInstalled;
  }
  // The report has one "key=value" line for each entry, so an "=" or a line feed in a key would
  // shift where the value begins. Values may hold both, because Escape takes care of line feeds.
  if (key.find_first_of("=\n") != std::string::npos || value.find('\0') != std::string::npos ||
      NamesASecret(key)) {
    return kCrashInvalidAnnotation;
  }
  g_state->annotations[key] = Escape(value);
  RebuildAnnotationText();
  return kCrashOk;
}

int UnsetExceptionHandler() {
  if (g_installed) {
    RemoveSignalHandlers();  // first, so that no crash reads the state being deleted
  }
  // Also drops the state that a failed SetExceptionHandler left behind, although the answer is
  // then kCrashNotInstalled.
  g_state.reset();
  if (!g_installed) {
    return kCrashNotInstalled;
  }
  g_installed = false;
  return kCrashOk;
}

void SetCrashReporterPathForTesting(const std::string& path) { g_reporter_override = path; }

std::string CrashAnnotationTextForTesting() {
  return g_state != nullptr ? g_state->annotation_text : std::string();
}

// The folder argument is ignored in favour of report_folder_, which has to be set beforehand.
// c_str() is never null, so "ServerURL" is annotated even when the address is empty.
int CrashReportGlueImpl::SetExceptionHandler(const std::string&, const std::string& server_url) {
  return jwtalk::SetExceptionHandler(report_folder_, server_url.c_str());
}

int CrashReportGlueImpl::AnnotateCrashReport(const std::string& key, const std::string& value) {
  return jwtalk::AnnotateCrashReport(key, value);
}

void CrashReportGlueImpl::UnsetExceptionHandler() { jwtalk::UnsetExceptionHandler(); }

CrashReportGlueImpl& CrashGlue() {
  static CrashReportGlueImpl glue;
  return glue;
}

}  // namespace jwtalk
