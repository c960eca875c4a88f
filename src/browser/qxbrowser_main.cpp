// The browser host: one web page over the client's browser control, in a process of its own.
#include "browser/browser_window.h"
#include "platform/browser_protocol.h"
#include "platform/message_channel.h"

#include <QApplication>

#include <cstdlib>
#include <string>

namespace {

// The service addresses the control hands over in the environment.
browser::HostSettings ReadHostSettings() {
  browser::HostSettings settings;
  if (const char* host = std::getenv(platform::kBrowserWebHostVariable)) {
    settings.web_host = host;
  }
  if (const char* file = std::getenv(platform::kBrowserCaFileVariable)) {
    settings.ca_file = file;
  }
  return settings;
}

}  // namespace

int main(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    line += std::string(argv[i]) + " ";
  }
  const std::vector<std::string> tokens = platform::SplitCommandLine(line);
  const std::string hwnd = platform::GetCommandLineValue(tokens, "hwnd");
  if (hwnd.empty()) {
    return 0;
  }
  const uint64_t owner = platform::ReadHandleValue(hwnd);
  // An owner that is no live window would leave a popup nothing moves or closes.
  const auto owner_pid =
      owner == 0 || owner > UINT32_MAX
          ? std::nullopt
          : platform::WindowProcessId(static_cast<platform::WindowHandle>(owner));
  if (!owner_pid) {
    return 0;
  }
  const uint64_t xid = platform::ReadHandleValue(platform::GetCommandLineValue(tokens, "xid"));

  // The engine's own log would name the hosts and addresses of pages (and a redirect's URL can
  // carry a token): only its fatal errors are written.
  const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + " --log-level=3");
  // The popup lies over a window of another process by its X11 id: X11 (or XWayland) only.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "xcb");
  }
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  browser::BrowserWindow window(static_cast<platform::WindowHandle>(owner), *owner_pid, xid,
                                ReadHostSettings());
  if (!window.Create()) {
    return 0;
  }
  return QApplication::exec();
}
