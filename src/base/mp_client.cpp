/*
 * CheckServer drives the link: it reads a channel handle and a process id from a file, checks them
 * against the live process, sends a hello and only then stores the pair in server_hwnd_ and
 * server_pid_. SendToServer, PostToServer and FromServer rest on that pair, so while it is zero
 * nothing goes out and incoming messages are dropped. CreateClientWindow has to run first, because
 * it opens the channel whose handle the hello carries and sets the directory that is probed.
 */
#include "base/mp_client.h"

#include "base/service_settings.h"
#include "net/logging.h"
#include "platform/named_mutex.h"
#include "platform/program_path.h"

#include <QStandardPaths>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace jwbase {
namespace {

using std::chrono::milliseconds;

MPClient* g_window_target = nullptr;  // the object that serves the window class

constexpr int kProbePeriodMs = 10000;
// 259 units take 518 bytes, so bytes 518 and 519 of the path field stay zero and end the text.
constexpr size_t kPathUnits = 259;

// Lowest byte first, whatever the host's order: 628 (0x274) is stored as 74 02 00 00.
void PutWord(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    at[i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

// A text cut to its field, which stays zero-filled after it.
void PutText(uint8_t* field, size_t width, const std::string& text) {
  std::memcpy(field, text.data(), std::min(width, text.size()));
}

// Whether `pid` is a live process of this user, the one that may be talked to.
bool ProcessIsOurs(uint32_t pid) {
  // Pid 0 is refused first, since kill() would take it as the caller's own process group. Signal 0
  // delivers nothing and only tests that the process exists and may be signalled; the owner of its
  // /proc entry then settles the user.
  if (pid == 0 || ::kill(static_cast<pid_t>(pid), 0) != 0) {
    return false;
  }
  struct stat info {};
  return ::stat(("/proc/" + std::to_string(pid)).c_str(), &info) == 0 && info.st_uid == ::getuid();
}

}  // namespace

MPClient::MPClient(const char* product_id) {
  if (product_id != nullptr) {
    // At most 99 characters go into the zeroed array, so its last byte stays a terminator.
    std::strncpy(product_id_.data(), product_id, product_id_.size() - 1);
    g_window_target = this;
  }
}

MPClient::~MPClient() {
  instance_mutex_.reset();
  if (channel_) {
    // The good-bye the window's destruction sends.
    const MPClientInfo info = GetClientInfo();
    (void)SendToServer(MP_CLIENT_BYE, info.data(), info.size(), 500);
  }
  if (g_window_target == this) {
    g_window_target = nullptr;
  }
}

bool MPClient::RegisterWindowClass() { return g_window_target != nullptr; }

platform::WindowHandle MPClient::hwnd() const { return channel_ ? channel_->handle() : 0; }

bool MPClient::CreateClientWindow() {
  channel_ = platform::MessageChannel::Create();
  if (!channel_) {
    return false;
  }
  notifier_ = std::make_unique<QSocketNotifier>(channel_->fd(), QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
    channel_->Dispatch([this](const platform::ChannelMessage& message) {
      return g_window_target == this ? WindowProc(message) : 0;
    });
  });
  const std::filesystem::path app_data =
      QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString();
  service_dir_ = app_data / GetServiceSettings().social_web_domain;
  // Needs service_dir_ set above. Probing here spares the first contact a wait of one timer
  // period, and means OnServerFound can run before this method returns.
  CheckServer();
  QObject::connect(&probe_timer_, &QTimer::timeout, [this] { CheckServer(); });
  probe_timer_.start(kProbePeriodMs);
  return true;
}

void MPClient::CheckServer() {
  if (probe_stopped_) {
    return;
  }
  // A missing or empty file leaves both words zero, and pid 0 then fails the check below just as a
  // dead process does.
  uint32_t words[2] = {0, 0};
  std::ifstream file(service_dir_ / "serverinfo.bin", std::ios::binary);
  file.read(reinterpret_cast<char*>(words), sizeof(words));
  const platform::WindowHandle handle = words[0];
  const uint32_t pid = words[1];
  // A stale or foreign file names a channel that the named process did not open.
  if (!ProcessIsOurs(pid) || platform::WindowProcessId(handle) != static_cast<pid_t>(pid)) {
    if (connected_) {
      connected_ = false;
      OnServerLost();
    }
    // Forget it, so that the same companion is announced to again when it comes back; the
    // probe goes on at every tick.
    server_hwnd_ = 0;
    server_pid_ = 0;
    return;
  }
  if (pid == server_pid_ && handle == server_hwnd_) {
    return;
  }
  const MPClientInfo info = GetClientInfo();
  // The new pair is stored only after the hello went through; a failed send changes no state, so
  // the next tick sees the same difference and announces again.
  if (!platform::SendCopyData(handle, MP_CLIENT_HELLO, info.data(), info.size(), milliseconds(500),
                              nullptr, static_cast<pid_t>(pid))) {
    return;  // the next tick tries again
  }
  server_hwnd_ = handle;
  server_pid_ = pid;
  // A companion that restarted between two ticks shows up as a new pair while connected_ is still
  // true. The loss is reported before the find, so overriders see the two calls in turn.
  if (connected_) {
    connected_ = false;
    OnServerLost();
  }
  connected_ = true;
  OnServerFound();
}

void MPClient::EndSession() { probe_stopped_ = true; }

bool MPClient::FromServer(const platform::ChannelMessage& message) const {
  // Without the zero test, a message with sender pid 0 would match while no companion is known.
  return server_pid_ != 0 && message.sender_pid == static_cast<pid_t>(server_pid_);
}

uint32_t MPClient::WindowProc(const platform::ChannelMessage& message) {
  if (!FromServer(message)) {
    net::LogLine(net::LogSeverity::kWarning)
        << "MPClient: ignored a message from process " << message.sender_pid;
    return 0;
  }
  if (message.message == platform::kCopyDataMessage && message.wparam == MP_CLOSE_MODEL) {
    CloseModel record{};
    // A shorter payload leaves the rest of the record zero and a longer one is cut: 100 bytes
    // received leave 1956 zero bytes.
    std::memcpy(record.data(), message.data.data(), std::min(record.size(), message.data.size()));
    OnCloseModel(record);
  }
  return 0;
}

bool MPClient::SendToServer(uint32_t code, const void* data, size_t size, int timeout_ms) const {
  return server_hwnd_ != 0 &&
         platform::SendCopyData(server_hwnd_, code, data, size, milliseconds(timeout_ms), nullptr,
                                static_cast<pid_t>(server_pid_));
}

void MPClient::PostToServer(uint32_t code) {
  if (server_hwnd_ != 0) {
    (void)platform::PostChannelMessage(server_hwnd_, code, 0, hwnd(),
                                       static_cast<pid_t>(server_pid_));
  }
}

std::string MPClient::GetProductId() const { return product_id_.data(); }

// Layout: UTF-16 path at 0, product identifier at 520, pid at 620, channel handle at 624, ending
// at 628. Before CreateClientWindow the handle is 0.
MPClientInfo MPClient::GetClientInfo() const {
  MPClientInfo info{};
  const std::u16string path = platform::ProgramFilePath().u16string();
  const size_t units = std::min(path.size(), kPathUnits);
  for (size_t i = 0; i < units; ++i) {
    info[2 * i] = static_cast<uint8_t>(path[i] & 0xFF);
    info[2 * i + 1] = static_cast<uint8_t>(path[i] >> 8);
  }
  PutText(&info[520], 99, product_id_.data());
  PutWord(&info[620], static_cast<uint32_t>(::getpid()));
  PutWord(&info[624], hwnd());
  return info;
}

bool MPClient::CreateInstanceMutex() {
  if (product_id_[0] == '\0' || instance_mutex_) {
    return true;  // asked again: the mutex is still this instance's
  }
  auto mutex = std::make_unique<platform::NamedMutex>(std::string("qx-zarn$") + product_id_.data());
  if (!mutex->Create()) {
    return false;
  }
  instance_mutex_ = std::move(mutex);
  return true;
}

// With domain "dom", product "app" and account "ann" the name is "dom$app$ann"; an empty account
// gives "dom$app", without a trailing separator.
std::string MPClient::LoginMutexName(const std::string& account_name) const {
  std::string name = GetServiceSettings().social_web_domain + "$" + product_id_.data();
  if (!account_name.empty()) {
    name += "$" + account_name;
  }
  return name;
}

bool MPClient::IsUserLoggedInElsewhere(const std::string& account_name) const {
  platform::NamedMutex probe(LoginMutexName(account_name));
  return !probe.Create();  // claimed at once and let go again when it is free
}

}  // namespace jwbase
