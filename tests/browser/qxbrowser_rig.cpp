#include "qxbrowser_rig.h"

#include "platform/browser_protocol.h"
#include "support/wait_until.h"

#include <QProcessEnvironment>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>

namespace browser_test {

using namespace std::chrono_literals;

std::map<std::string, std::string> HostEnvironment(const testing_support::XvfbServer& xvfb) {
  std::map<std::string, std::string> environment = xvfb.Environment();
  if (::geteuid() == 0) {
    environment["QTWEBENGINE_DISABLE_SANDBOX"] = "1";
  }
  // Libraries built without the sanitizer trip its checks on their own: the web engine frees
  // some objects with a sized delete of another size and leaves blocks of the graphics
  // libraries it unloads, and the keyboard map reader of X reads strings with strndup past
  // their end. These checks are off in the host; memory errors in our code still stop it.
  const char* asan = std::getenv("ASAN_OPTIONS");
  environment["ASAN_OPTIONS"] = std::string(asan != nullptr ? asan : "") +
                                ":new_delete_type_mismatch=0:strict_string_checks=0:detect_leaks=0";
  return environment;
}

QxBrowserRig::QxBrowserRig()
    : xvfb_(testing_support::XvfbServer::Start(dir_.path())),
      owner_(platform::MessageChannel::Create()) {
  if (!xvfb_ || !owner_) {
    return;
  }
  x_ = X11Probe::Open(xvfb_->display());
  if (!x_) {
    return;
  }
  owner_x11_window_ = x_->CreateWindow(50, 40, 640, 480);
  ready_ = true;
}

QxBrowserRig::~QxBrowserRig() {
  // The web engine's own processes, and any of them still between fork and exec, are in the
  // host's process group: killing the group leaves none of them holding the test's output open.
  if (group_ > 0) {
    ::kill(-group_, SIGKILL);
  }
  if (process_.state() != QProcess::NotRunning) {
    process_.kill();
    process_.waitForFinished(5000);
  }
}

bool QxBrowserRig::Start(std::map<std::string, std::string> extra_env) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const auto& [name, value] : HostEnvironment(*xvfb_)) {
    environment.insert(QString::fromStdString(name), QString::fromStdString(value));
  }
  for (const auto& [name, value] : extra_env) {
    environment.insert(QString::fromStdString(name), QString::fromStdString(value));
  }
  process_.setProcessEnvironment(environment);
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.setStandardOutputFile(QString::fromStdString((dir_ / "qxbrowser.out").string()));
  QStringList arguments;
  for (const std::string& argument :
       platform::BrowserHostArguments(owner_->handle(), owner_x11_window_)) {
    arguments << QString::fromStdString(argument);
  }
  process_.setChildProcessModifier([] { ::setpgid(0, 0); });
  process_.start(QStringLiteral(ZARN_BUILD_BIN_DIR "/qxbrowser"), arguments);
  if (!process_.waitForStarted(10000)) {
    return false;
  }
  group_ = static_cast<pid_t>(process_.processId());
  // A web engine that is installed but does not come up fails the test here.
  const auto hello = WaitForPost(platform::WM_BROWSER_HELLO);
  if (!hello) {
    return false;
  }
  host_ = hello->wparam;
  return true;
}

void QxBrowserRig::Post(uint32_t message, uint32_t wparam, uint32_t lparam) {
  sender_.Post(host_, message, wparam, lparam, static_cast<pid_t>(process_.processId()));
}

void QxBrowserRig::Command(uint32_t code, const std::string& text) {
  sender_.SendCopyData(host_, code, platform::EncodeCopyData(0, text),
                       static_cast<pid_t>(process_.processId()));
}

void QxBrowserRig::Pump() {
  if (!owner_) {
    return;
  }
  owner_->WaitAndDispatch(10ms, [this](const platform::ChannelMessage& message) {
    if (message.sender_pid != static_cast<pid_t>(process_.processId())) {
      return 0u;
    }
    FromHost from{message.message, message.wparam, message.lparam, 0, {}};
    if (message.message == platform::kCopyDataMessage) {
      const auto record = platform::DecodeCopyData(message.data);
      if (!record) {
        return 0u;
      }
      from.extra = record->extra;
      from.text = record->text;
    }
    received_.push_back(std::move(from));
    return 0u;
  });
}

bool QxBrowserRig::WaitFor(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
  return testing_support::WaitUntil(done, deadline, [this] { Pump(); });
}

std::optional<FromHost> QxBrowserRig::WaitForReport(
    uint32_t code, const std::function<bool(const std::string&)>& match) {
  std::optional<FromHost> found;
  WaitFor([&] {
    for (const FromHost& r : received_) {
      if (r.message == platform::kCopyDataMessage && r.wparam == code && match(r.text)) {
        found = r;
        return true;
      }
    }
    return false;
  });
  return found;
}

std::optional<FromHost> QxBrowserRig::WaitForPost(uint32_t message) {
  std::optional<FromHost> found;
  WaitFor([&] {
    for (const FromHost& r : received_) {
      if (r.message == message) {
        found = r;
        return true;
      }
    }
    return false;
  });
  return found;
}

bool QxBrowserRig::Load(const std::string& url) {
  received_.clear();
  Command(platform::BROWSER_NAVIGATE, url);
  return WaitForReport(platform::BROWSER_DOCUMENT_COMPLETE,
                       [&](const std::string& text) { return text == url; })
      .has_value();
}

std::vector<FromHost> QxBrowserRig::reports(uint32_t code) const {
  std::vector<FromHost> out;
  for (const FromHost& r : received_) {
    if (r.message == platform::kCopyDataMessage && r.wparam == code) {
      out.push_back(r);
    }
  }
  return out;
}

std::vector<FromHost> QxBrowserRig::posts(uint32_t message) const {
  std::vector<FromHost> out;
  for (const FromHost& r : received_) {
    if (r.message == message) {
      out.push_back(r);
    }
  }
  return out;
}

}  // namespace browser_test
