#pragma once

#include "platform/channel_sender.h"
#include "platform/message_channel.h"
#include "support/temp_dir.h"
#include "support/xvfb_server.h"
#include "x11_probe.h"

#include <QProcess>

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace browser_test {

// A report or posted message as the owner received it from the host.
struct FromHost {
  uint32_t message = 0;
  uint32_t wparam = 0;  // the code of a report
  uint32_t lparam = 0;
  uint32_t extra = 0;
  std::string text;
};

// The environment the browser host needs on this machine: the test's X server, and, since the
// web engine's sandbox cannot run as root, the sandbox off when the tests run as root.
std::map<std::string, std::string> HostEnvironment(const testing_support::XvfbServer& xvfb);

// The owner's side of one qxbrowser process on an X server of the test's own: a channel in
// place of the control's window, an X window in place of its top-level window.
class QxBrowserRig {
 public:
  QxBrowserRig();
  ~QxBrowserRig();

  [[nodiscard]] bool ready() const { return ready_; }  // X server and owner up
  // Starts the host with the owner's arguments and waits for its hello.
  [[nodiscard]] bool Start(std::map<std::string, std::string> extra_env = {});

  void Post(uint32_t message, uint32_t wparam = 0, uint32_t lparam = 0);
  void Command(uint32_t code, const std::string& text);
  void Pump();
  // Generous: a page in an instrumented browser on a busy machine can take many seconds, and
  // only a test that is failing anyway waits this long.
  bool WaitFor(const std::function<bool()>& done,
               std::chrono::milliseconds deadline = std::chrono::seconds(60));
  // Waits for a report of `code` whose text satisfies `match`; the report.
  std::optional<FromHost> WaitForReport(uint32_t code,
                                        const std::function<bool(const std::string&)>& match);
  std::optional<FromHost> WaitForPost(uint32_t message);
  // Forgets what came so far, navigates and waits for the document-complete report of `url`.
  bool Load(const std::string& url);

  [[nodiscard]] std::vector<FromHost> reports(uint32_t code) const;
  [[nodiscard]] std::vector<FromHost> posts(uint32_t message) const;
  void Forget() { received_.clear(); }
  // The owner's window goes: as when the client ends.
  void CloseOwner() { owner_.reset(); }

  [[nodiscard]] QProcess& process() { return process_; }
  [[nodiscard]] X11Probe& x() { return *x_; }
  [[nodiscard]] uint64_t owner_x11_window() const { return owner_x11_window_; }
  [[nodiscard]] platform::WindowHandle host() const { return host_; }
  [[nodiscard]] const testing_support::TempDir& dir() const { return dir_; }
  [[nodiscard]] const testing_support::XvfbServer& xvfb() const { return *xvfb_; }

 private:
  testing_support::TempDir dir_;
  std::unique_ptr<testing_support::XvfbServer> xvfb_;
  std::unique_ptr<X11Probe> x_;
  std::unique_ptr<platform::MessageChannel> owner_;
  platform::ChannelSender sender_;
  QProcess process_;
  pid_t group_ = 0;  // the host leads a process group of its own
  uint64_t owner_x11_window_ = 0;
  platform::WindowHandle host_ = 0;
  std::vector<FromHost> received_;
  bool ready_ = false;
};

}  // namespace browser_test
