/*
 * Serves desktop and machine needs through Qt, the platform layer and the C library, mostly in one
 * call each. Name lookup takes more steps: each one runs on a resolver state of its own and adds
 * to the caller's list, so a list that was already filled still counts as success. The throttled
 * sound path checks the last name and time, kept in static variables, before one shared effect is
 * restarted. Crash reporting passes to a glue object that must be plugged in first; until then
 * installing and annotating answer false.
 */
#include "base/system_routines.h"

#include "platform/autostart.h"
#include "platform/input_monitor.h"
#include "platform/program_path.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QSoundEffect>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <resolv.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

namespace jwbase {
namespace {

CrashReportGlue* g_crash_glue = nullptr;

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

constexpr size_t kFirstAnswerBuffer = NS_PACKETSZ * 4;
constexpr size_t kLargestAnswer = 64 * 1024;  // a DNS message over TCP is at most 65,535 bytes

// Queries A records through `state` and appends them; false on a resolver error.
bool QueryA(res_state state, const std::string& host, std::vector<std::string>& found) {
  std::vector<unsigned char> answer(kFirstAnswerBuffer);
  int length = res_nquery(state, host.c_str(), ns_c_in, ns_t_a, answer.data(),
                          static_cast<int>(answer.size()));
  if (length > static_cast<int>(answer.size())) {
    // An answer over TCP longer than the buffer: the resolver reports its full length and
    // keeps only what fitted. Ask again with room for all of it.
    answer.resize(std::min(static_cast<size_t>(length), kLargestAnswer));
    length = res_nquery(state, host.c_str(), ns_c_in, ns_t_a, answer.data(),
                        static_cast<int>(answer.size()));
  }
  // The resolver also answers -1 for a name that does not exist or has no A records, not just for
  // network trouble.
  if (length < 0) {
    return false;
  }
  ns_msg message;
  // The second answer may again be longer than the buffer, so the parser is given no more than the
  // bytes actually held.
  if (ns_initparse(answer.data(), std::min(length, static_cast<int>(answer.size())), &message) !=
      0) {
    return false;
  }
  for (int i = 0; i < ns_msg_count(message, ns_s_an); ++i) {
    ns_rr record;
    if (ns_parserr(&message, ns_s_an, i, &record) != 0) {
      continue;
    }
    // The answer section can also carry other types, such as the CNAME records that lead to the
    // address. The length check guards the fixed copy of 4 bytes below.
    if (ns_rr_type(record) != ns_t_a || ns_rr_rdlen(record) != 4) {
      continue;
    }
    in_addr address;
    std::memcpy(&address, ns_rr_rdata(record), 4);
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &address, text, sizeof(text));
    if (std::strcmp(text, "0.0.0.0") != 0) {
      found.emplace_back(text);
    }
  }
  return true;
}

bool Resolve(const std::string& host, std::vector<std::string>& addresses,
             const std::vector<std::string>* name_servers) {
  struct __res_state state;
  // A local, zeroed state keeps the servers and timeouts set below out of the process-wide
  // resolver settings, and lets lookups on different threads run without sharing anything here.
  std::memset(&state, 0, sizeof(state));
  if (res_ninit(&state) != 0) {
    return !addresses.empty();
  }
  if (name_servers != nullptr) {
    int count = 0;
    for (const auto& server : *name_servers) {
      const size_t colon = server.rfind(':');
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(colon == std::string::npos
                                   ? 53
                                   : static_cast<uint16_t>(std::atoi(server.c_str() + colon + 1)));
      // Entries that are not dotted IPv4 addresses are skipped without using up a slot, and those
      // beyond the resolver's MAXNS slots are left out.
      if (count < MAXNS &&
          inet_pton(AF_INET, server.substr(0, colon).c_str(), &address.sin_addr) == 1) {
        state.nsaddr_list[count++] = address;
      }
    }
    state.nscount = count;
    // One try with a one-second timeout, so that a silent server does not hold the caller for the
    // resolver's usual, longer wait.
    state.retry = 1;
    state.retrans = 1;
  }
  std::vector<std::string> found;
  if (QueryA(&state, host, found)) {
    addresses.insert(addresses.end(), found.begin(), found.end());
  }
  res_nclose(&state);
  return !addresses.empty();
}

int64_t NowSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

}  // namespace

bool GetSystemFolders(std::string& common_app_data, std::string& user_app_data,
                      std::string& documents) {
  // A folder that every user may write has no XDG counterpart: the common folder is the user's.
  user_app_data = Utf8(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
  common_app_data = user_app_data;
  documents = Utf8(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
  QDir().mkpath(QString::fromStdString(user_app_data));
  return true;
}

std::string GetMyPicturesFolder() {
  return Utf8(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
}

bool IsAutoStartSet(const std::string& value_name) { return platform::IsAutostartSet(value_name); }

bool SetAutoStart(bool enable, const std::string& value_name) {
  if (!enable) {
    return platform::RemoveAutostart(value_name);
  }
  const std::filesystem::path program = platform::ProgramFilePath();
  // With no known program path nothing is registered and the answer is false.
  return !program.empty() && platform::SetAutostart(value_name, {program.string(), "/background"});
}

bool IsScreenSaverRunning() {
  static platform::InputMonitor monitor;  // one X connection for the life of the process
  return monitor.IsScreenSaverRunning();
}

int SetEnvVar(const std::string& name, const std::string& value) {
  // The final 1 lets the new value replace an existing one.
  return ::setenv(name.c_str(), value.c_str(), 1);
}

std::string SaveFileDialog(const std::string& proposed_name) {
  // Qt's own dialog, not the desktop's: a native one is no widget of ours, and
  // CloseThreadDialogs could not close it.
  return Utf8(QFileDialog::getSaveFileName(
      QApplication::activeWindow(), QString(), QString::fromStdString(proposed_name),
      QStringLiteral("All Files(*.*) (*)"), nullptr, QFileDialog::DontUseNativeDialog));
}

void CloseThreadDialogs() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    // Only the message boxes and file dialogs: the application's own windows may derive from
    // QDialog too and must stay.
    const bool closable = qobject_cast<QMessageBox*>(widget) != nullptr ||
                          qobject_cast<QFileDialog*>(widget) != nullptr;
    if (closable && widget->thread() == QThread::currentThread()) {
      // Queued, so each close runs later from the event loop and no dialog's close handling runs
      // while this list is being walked.
      QMetaObject::invokeMethod(widget, &QWidget::close, Qt::QueuedConnection);
    }
  }
}

bool ShouldPlaySound(const std::string& name, int64_t now_seconds) {
  static std::string last_name;
  static int64_t last_start = -1;  // none yet
  // After a start at 100 the same name is refused at 102 and plays at 103. A refusal leaves the
  // stored time alone, so repeated requests do not prolong the silence. Only the last name is
  // remembered: A at 100, B at 101 and A at 102 all play.
  if (name == last_name && last_start >= 0 &&
      (now_seconds < last_start || now_seconds - last_start < 3)) {
    return false;
  }
  last_name = name;
  last_start = now_seconds;
  return true;
}

std::string SoundFilePath(const std::string& name) {
  // The settings name sounds the way the product always wrote them: "sounds\message.wav".
  std::string path = name;
  // Done before the test for a leading slash, so a name that starts with a backslash counts as
  // absolute too.
  std::replace(path.begin(), path.end(), '\\', '/');
  if (!path.empty() && path[0] == '/') {
    return path;
  }
  return (platform::ProgramFilePath().parent_path() / path).string();
}

void PlaySoundFile(const std::string& name) {
  if (name.size() > 2 && ShouldPlaySound(name, NowSeconds())) {
    PlaySoundNow(name);
  }
}

void PlaySoundNow(const std::string& name) {
  // One effect for the process, so that a new sound cuts the one playing short.
  if (qApp == nullptr) {
    return;
  }
  static QSoundEffect* const effect = new QSoundEffect(qApp);  // owned by the application
  effect->stop();
  effect->setSource(QUrl::fromLocalFile(QString::fromStdString(SoundFilePath(name))));
  effect->play();
}

bool ResolveHostA(const std::string& host, std::vector<std::string>& addresses) {
  return Resolve(host, addresses, nullptr);
}

bool ResolveHostAWith(const std::string& host, std::vector<std::string>& addresses,
                      const std::vector<std::string>& name_servers) {
  return Resolve(host, addresses, &name_servers);
}

std::string AdapterIdList::HardwareAddressId(const uint8_t (&bytes)[8]) {
  uint64_t value = 0;
  // Going from the last byte down leaves bytes[0] lowest, whatever the machine's byte order: 01 02
  // followed by zeros gives 2 * 256 + 1 = 513. The result is negative only when bytes[7] is 0x80
  // or more.
  for (int i = 7; i >= 0; --i) {
    value = (value << 8) | bytes[i];
  }
  return std::to_string(static_cast<int64_t>(value));
}

bool AdapterIdList::Build() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) {
    return false;
  }
  // Cleared only after the system call succeeded, so a failed Build keeps the previous entries and
  // text.
  entries.clear();
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    // The system lists an interface once per address, IPv4 and IPv6 included; only the AF_PACKET
    // entry carries the hardware address. An interface without an address has a null ifa_addr, so
    // that test must come first.
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET ||
        (entry->ifa_flags & IFF_LOOPBACK) != 0) {
      continue;
    }
    const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
    uint8_t bytes[8] = {};
    // Shorter addresses, such as the 6 bytes of Ethernet, leave zeros behind them. The limit is
    // needed because sll_halen can exceed the 8 bytes that sll_addr holds.
    std::memcpy(bytes, link->sll_addr, std::min<size_t>(link->sll_halen, 8));
    entries.push_back(HardwareAddressId(bytes));
  }
  ::freeifaddrs(list);
  text.clear();
  for (size_t i = 0; i < entries.size(); ++i) {
    // Entries 5 and 7 give "5|7"; with no adapters the text is empty and Build still succeeds.
    text += (i == 0 ? "" : "|") + entries[i];
  }
  return true;
}

void SetCrashReportGlue(CrashReportGlue* glue) { g_crash_glue = glue; }

bool InstallCrashHandler(const std::string& dump_folder) {
  return g_crash_glue != nullptr && g_crash_glue->SetExceptionHandler(".", dump_folder) == 0;
}

bool AddCrashAnnotation(const std::string& key, const std::string& value) {
  return g_crash_glue != nullptr && g_crash_glue->AnnotateCrashReport(key, value) == 0;
}

// Removing is a success even with no glue plugged in, unlike installing and annotating.
bool RemoveCrashHandler() {
  if (g_crash_glue != nullptr) {
    g_crash_glue->UnsetExceptionHandler();
  }
  return true;
}

}  // namespace jwbase
