#include "appdata/app_constants.h"
#include "base/service_settings.h"
#include "ctrls/browser_ctrl.h"
#include "support/http_test_server.h"
#include "support/local_service.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"
#include "support/wait_until.h"
#include "support/xvfb_server.h"
#include "x11_probe.h"

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QWidget>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace browser_test {
extern const testing_support::XvfbServer* e2e_xvfb;
}

namespace {

using namespace std::chrono_literals;
using testing_support::HttpTestServer;

constexpr uint32_t kServiceBar = 0x3B5998;         // the bar at the top of the service's pages
constexpr uint32_t kPrimaryButton = 0x4267B2;      // "Log in" and "Allow"
constexpr uint32_t kPictureGround = 0xF0F2F5;      // around the blocks of a person's picture
constexpr uint32_t kControlBackground = 0xFF00FF;  // shows wherever the page is not
constexpr uint32_t kWindowBackground = 0xE8E8E8;

// Where a control's page coordinate lies on the screen.
QPoint OnScreen(const ctrls::BrowserCtrl& ctrl, int x, int y) {
  return ctrl.mapToGlobal(QPoint(x, y));
}

void Xdotool(const QStringList& arguments) {
  QProcess::execute(QStringLiteral("xdotool"), arguments);
}

void Click(const QPoint& at) {
  Xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

// Everything this process and its children write to stderr, caught in a file.
class StderrCapture {
 public:
  explicit StderrCapture(std::filesystem::path file) : file_(std::move(file)) {
    saved_ = ::dup(2);
    const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    ::close(fd);
  }
  ~StderrCapture() { Restore(); }
  std::string Restore() {
    if (saved_ >= 0) {
      ::dup2(saved_, 2);
      ::close(saved_);
      saved_ = -1;
    }
    std::ifstream in(file_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::filesystem::path file_;
  int saved_ = -1;
};

// The service settings of the test, put back when it ends.
class ScopedServiceSettings {
 public:
  explicit ScopedServiceSettings(jwbase::ServiceSettings settings)
      : saved_(jwbase::GetServiceSettings()) {
    jwbase::SetServiceSettings(std::move(settings));
  }
  ~ScopedServiceSettings() { jwbase::SetServiceSettings(saved_); }
  ScopedServiceSettings(const ScopedServiceSettings&) = delete;
  ScopedServiceSettings& operator=(const ScopedServiceSettings&) = delete;

 private:
  jwbase::ServiceSettings saved_;
};

TEST(BrowserCtrlEndToEnd, LogsInOnTheServicesDialogAndFollowsItsWindow) {
  ASSERT_NE(browser_test::e2e_xvfb, nullptr);
  testing_support::TempDir dir;
  testing_support::TempDir other_dir;
  testing_support::LocalService service(dir / "service",
                                        {.half = testing_support::LocalService::Half::kWebOnly});
  ASSERT_TRUE(service.Start()) << "the local service did not start:\n" << service.ReadOutput();
  const testing_support::TestCa other(other_dir.path(), "other");
  const auto other_cert = other.IssueServerCert("127.0.0.1");
  HttpTestServer impostor({.tls = true, .cert_chain = other_cert.cert, .key = other_cert.key});
  impostor.Serve("/dialog/oauth", {.status = 200, .headers = {}, .body = "impostor"});

  // The client's registration and the service's authority as the local service hands them
  // out; the authority reaches the host through the settings.
  jwbase::ServiceSettings settings = jwbase::GetServiceSettings();
  settings.web_host = service.Setting("web_host");
  settings.app_id = service.Setting("app_id");
  settings.ca_bundle = service.ca_cert().string();
  const ScopedServiceSettings scoped(settings);
  const std::string dialog = appdata::OAuthDialogUrl();
  const std::string web = service.web_url();
  const std::string success = web + "connect/login_success.html";

  // The host's sanitizer leaves alone what the web engine's own library does (this process
  // keeps its checks).
  const char* asan = std::getenv("ASAN_OPTIONS");
  ::setenv("ASAN_OPTIONS",
           (std::string(asan != nullptr ? asan : "") + ":new_delete_type_mismatch=0:detect_leaks=0")
               .c_str(),
           1);
  StderrCapture log(dir / "stderr.log");

  QWidget window;
  window.setWindowTitle("Zarn");
  window.setStyleSheet("background: #e8e8e8;");
  window.setGeometry(100, 80, 640, 520);
  auto* caption = new QLabel("Log in to Zarn with your social network account", &window);
  caption->setGeometry(20, 16, 600, 30);
  auto* ctrl = new ctrls::BrowserCtrl(&window);
  ctrl->setGeometry(20, 60, 600, 440);
  ctrl->SetBackground(QColor::fromRgb(kControlBackground));
  ctrl->SetHostProgramForTesting(ZARN_BUILD_BIN_DIR "/qxbrowser");
  std::vector<std::string> completed;
  std::vector<std::string> navigated;
  std::vector<int> errors;
  ctrl->WhenDocumentComplete = [&](const std::string& url) { completed.push_back(url); };
  ctrl->WhenNavigateComplete = [&](const std::string& url) { navigated.push_back(url); };
  ctrl->WhenNavigateError = [&](const std::string&, const std::string&, int status) {
    errors.push_back(status);
  };
  ctrl->Navigate(dialog);
  window.show();

  auto x = browser_test::X11Probe::Open(browser_test::e2e_xvfb->display());
  ASSERT_NE(x, nullptr);
  const auto wait = [](const std::function<bool()>& done, std::chrono::milliseconds deadline) {
    return testing_support::WaitUntilProcessingEvents(done, deadline);
  };
  const auto completed_at = [&](const std::string& url) {
    return [&completed, url] { return !completed.empty() && completed.back() == url; };
  };
  // The web engine is installed: a host that does not come up fails here. A new visitor is
  // sent on from the dialog to the log-in page. The ceilings are for a busy machine, where a
  // sanitized web engine can take a minute to start; the events come in seconds.
  ASSERT_TRUE(wait(completed_at(web + "login.php?ret=login"), 120s));
  const auto bar_at = [&] { return OnScreen(*ctrl, 300, 20); };
  ASSERT_TRUE(wait([&] { return x->PixelAt(bar_at().x(), bar_at().y()) == kServiceBar; }, 30s));
  std::filesystem::create_directories(ZARN_TEST_OUTPUT_DIR);

  // The page follows its window and is gone while the control is hidden.
  const QPoint before = bar_at();
  window.move(200, 140);
  ASSERT_TRUE(wait([&] { return x->PixelAt(bar_at().x(), bar_at().y()) == kServiceBar; }, 60s));
  // Where the bar was is now the window's caption.
  EXPECT_TRUE(wait([&] { return x->PixelAt(before.x(), before.y()) == kWindowBackground; }, 60s));
  ctrl->hide();
  ASSERT_TRUE(
      wait([&] { return x->PixelAt(bar_at().x(), bar_at().y()) == kWindowBackground; }, 60s));
  ctrl->show();
  ASSERT_TRUE(wait([&] { return x->PixelAt(bar_at().x(), bar_at().y()) == kServiceBar; }, 60s));

  // A new user logs in as one would: on each page, once it is all there (the person's
  // picture too), the blue button; the next page's button stands elsewhere.
  using Area = browser_test::X11Probe::Area;
  Area pressed;
  const auto press_the_button = [&](const std::string& page, const char* png) -> std::string {
    if (!wait(completed_at(page), 60s)) {
      return "the page did not come";
    }
    const QPoint corner = OnScreen(*ctrl, 0, 0);
    const Area control{corner.x(), corner.y(), ctrl->width(), ctrl->height()};
    if (!wait([&] { return x->FindColour(control, kPictureGround).width > 20; }, 30s)) {
      return "no picture of the person";
    }
    Area button;
    const auto new_button = [&] {
      button = x->FindColour(control, kPrimaryButton);
      return button.width > 20 && button.height > 10 && button != pressed;
    };
    if (!wait(new_button, 30s)) {
      return "no button";
    }
    x->SavePng(std::string(ZARN_TEST_OUTPUT_DIR "/") + png);
    pressed = button;
    Click(QPoint(button.x + button.width / 2, button.y + button.height / 2));
    return {};
  };
  ASSERT_EQ(press_the_button(web + "login.php?ret=login", "browser_ctrl_dialog.png"), "");
  ASSERT_EQ(press_the_button(web + "dialog/oauth/read", "browser_ctrl_dialog_read.png"), "");
  ASSERT_EQ(press_the_button(web + "dialog/oauth/write", "browser_ctrl_dialog_write.png"), "");

  // The service's answer: its success page with the access token in the fragment.
  const std::string landing = success + "#access_token=";
  ASSERT_TRUE(
      wait([&] { return !navigated.empty() && navigated.back().starts_with(landing); }, 60s));
  const std::string token =
      navigated.back().substr(landing.size(), navigated.back().find('&') - landing.size());
  EXPECT_GE(token.size(), 20u);
  EXPECT_TRUE(navigated.back().ends_with("&expires_in=7200"));

  // An impostor's certificate: an error, and its page is never asked for.
  ctrl->Navigate(impostor.Url("/dialog/oauth"));
  ASSERT_TRUE(wait([&] { return !errors.empty(); }, 60s));
  EXPECT_LT(errors.back(), 0);
  EXPECT_EQ(impostor.request_count("/dialog/oauth"), 0);

  window.close();
  const std::string written = log.Restore();
  ASSERT_FALSE(token.empty());
  EXPECT_EQ(written.find(token), std::string::npos) << "the token is in the log";
  EXPECT_EQ(service.ReadOutput().find(token), std::string::npos)
      << "the token is in the service's output";
}

TEST(BrowserCtrlEndToEnd, ShowsAPageOfTheProgramsPageFolderAndNoOtherFile) {
  ASSERT_NE(browser_test::e2e_xvfb, nullptr);
  testing_support::TempDir dir;
  const std::filesystem::path folder = dir.path() / "notes";
  std::filesystem::create_directories(folder);
  const auto write = [](const std::filesystem::path& path, const std::string& colour) {
    std::ofstream(path) << "<html><body style=\"margin:0;background:" << colour
                        << "\">page</body></html>";
    return "file://" + path.string();
  };
  const std::string note = write(folder / "0123456789ABCDEF0123456789ABCDEF.html", "#00ff00");
  const std::string second = write(folder / "FEDCBA9876543210FEDCBA9876543210.html", "#0000ff");
  const std::string outside = write(dir.path() / "other.html", "#ff0000");
  // The host the control starts inherits the folder's name.
  ::setenv("ZARN_PAGE_FOLDER", folder.c_str(), 1);
  const char* asan = std::getenv("ASAN_OPTIONS");
  ::setenv("ASAN_OPTIONS",
           (std::string(asan != nullptr ? asan : "") + ":new_delete_type_mismatch=0:detect_leaks=0")
               .c_str(),
           1);

  QWidget window;
  window.setGeometry(100, 80, 400, 300);
  auto* ctrl = new ctrls::BrowserCtrl(&window);
  ctrl->setGeometry(20, 20, 360, 260);
  ctrl->SetBackground(QColor::fromRgb(kControlBackground));
  ctrl->SetHostProgramForTesting(ZARN_BUILD_BIN_DIR "/qxbrowser");
  std::vector<std::string> completed;
  ctrl->WhenDocumentComplete = [&](const std::string& url) { completed.push_back(url); };
  ctrl->Navigate(note);
  window.show();
  auto x = browser_test::X11Probe::Open(browser_test::e2e_xvfb->display());
  ASSERT_NE(x, nullptr);
  const auto wait = [](const std::function<bool()>& done, std::chrono::milliseconds deadline) {
    return testing_support::WaitUntilProcessingEvents(done, deadline);
  };
  const QPoint middle = OnScreen(*ctrl, 180, 130);
  ASSERT_TRUE(wait([&] { return x->PixelAt(middle.x(), middle.y()) == 0x00FF00; }, 120s))
      << "the page of the folder shows; pixel " << std::hex << x->PixelAt(middle.x(), middle.y())
      << ", completed: " << ::testing::PrintToString(completed);
  // A file elsewhere is refused: the page stays; the next page of the folder shows.
  ctrl->Navigate(outside);
  EXPECT_FALSE(wait([&] { return x->PixelAt(middle.x(), middle.y()) == 0xFF0000; }, 5s));
  ctrl->Navigate(second);
  ASSERT_TRUE(wait([&] { return x->PixelAt(middle.x(), middle.y()) == 0x0000FF; }, 60s));
  for (const std::string& url : completed) {
    EXPECT_NE(url.find("/notes/"), std::string::npos) << url;
  }
  ::unsetenv("ZARN_PAGE_FOLDER");
}

}  // namespace
