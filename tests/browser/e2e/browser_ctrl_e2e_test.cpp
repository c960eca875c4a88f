#include "base/service_settings.h"
#include "ctrls/browser_ctrl.h"
#include "support/http_test_server.h"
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
using testing_support::HttpTestResponse;
using testing_support::HttpTestServer;

constexpr char kToken[] = "EAAtokenZ9x8c7v6b5n4m3";
constexpr uint32_t kDialogBlue = 0x2D4E8F;
constexpr uint32_t kControlBackground = 0xFF00FF;  // shows wherever the page is not
constexpr uint32_t kWindowBackground = 0xE8E8E8;

// The log-in dialog of the service as a new user meets it: a form that, given the account,
// sends the browser on to the success page with the access token in the fragment.
constexpr char kDialogPage[] = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Log in</title>
<style>
  body { margin: 0; font: 15px sans-serif; background: #ffffff; }
  #bar { position: absolute; left: 0; top: 0; width: 100%; height: 60px; background: #2d4e8f;
         color: #fff; font-size: 20px; line-height: 60px; text-indent: 20px; }
  label { position: absolute; left: 40px; }
  input { position: absolute; left: 140px; width: 300px; height: 28px; font-size: 15px; }
  button { position: absolute; left: 140px; top: 200px; width: 120px; height: 36px; }
</style></head>
<body><div id="bar">Log in to continue</div>
<form method="post" action="/login">
  <label style="top: 106px">Email</label><input id="email" name="email" style="top: 100px">
  <label style="top: 156px">Password</label>
  <input id="pass" name="pass" type="password" style="top: 150px">
  <button type="submit">Log In</button>
</form></body></html>)HTML";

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

TEST(BrowserCtrlEndToEnd, LogsInOnTheDialogAndFollowsItsWindow) {
  ASSERT_NE(browser_test::e2e_xvfb, nullptr);
  testing_support::TempDir dir;
  testing_support::TempDir other_dir;
  const testing_support::TestCa ca(dir.path(), "service");
  const testing_support::TestCa other(other_dir.path(), "other");
  const auto cert = ca.IssueServerCert("127.0.0.1");
  const auto other_cert = other.IssueServerCert("127.0.0.1");
  HttpTestServer service({.tls = true, .cert_chain = cert.cert, .key = cert.key});
  HttpTestServer impostor({.tls = true, .cert_chain = other_cert.cert, .key = other_cert.key});
  const std::string success = service.Url("/connect/login_success.html");
  service.Serve("/dialog/oauth", {.status = 200,
                                  .headers = {{"Content-Type", "text/html; charset=utf-8"}},
                                  .body = kDialogPage});
  service.Handle("/login", [&](const testing_support::HttpTestRequest& request) {
    if (request.body != "email=new.user%40example.org&pass=s3cret") {
      return HttpTestResponse{.status = 200, .headers = {}, .body = "wrong"};
    }
    return HttpTestResponse{
        .status = 302,
        .headers = {{"Location", success + "#access_token=" + kToken + "&expires_in=0"}},
        .body = ""};
  });
  service.Serve("/connect/login_success.html",
                {.status = 200,
                 .headers = {{"Content-Type", "text/html"}},
                 .body = "<!DOCTYPE html><html><body style=\"background:#2d4e8f\">Success"
                         "</body></html>"});
  impostor.Serve("/dialog/oauth", {.status = 200, .headers = {}, .body = kDialogPage});

  // The service's authority reaches the host through the settings; the host's sanitizer
  // leaves alone what the web engine's own library does (this process keeps its checks).
  jwbase::ServiceSettings settings = jwbase::GetServiceSettings();
  settings.ca_bundle = ca.ca_cert().string();
  jwbase::SetServiceSettings(settings);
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
  const std::string dialog = service.Url("/dialog/oauth?client_id=1&redirect_uri=" + success);
  ctrl->Navigate(dialog);
  window.show();

  auto x = browser_test::X11Probe::Open(browser_test::e2e_xvfb->display());
  ASSERT_NE(x, nullptr);
  const auto wait = [](const std::function<bool()>& done, std::chrono::milliseconds deadline) {
    return testing_support::WaitUntilProcessingEvents(done, deadline);
  };
  // The web engine is installed: a host that does not come up fails here.
  ASSERT_TRUE(wait([&] { return !completed.empty() && completed.back() == dialog; }, 30s));
  const auto bar_at = [&] { return OnScreen(*ctrl, 300, 30); };
  ASSERT_TRUE(wait([&] { return x->PixelAt(bar_at().x(), bar_at().y()) == kDialogBlue; }, 10s));
  std::filesystem::create_directories(ZARN_TEST_OUTPUT_DIR);
  x->SavePng(ZARN_TEST_OUTPUT_DIR "/browser_ctrl_dialog.png");

  // The page follows its window and is gone while the control is hidden.
  const QPoint before = bar_at();
  window.move(200, 140);
  ASSERT_TRUE(wait([&] { return x->PixelAt(bar_at().x(), bar_at().y()) == kDialogBlue; }, 5s));
  EXPECT_NE(x->PixelAt(before.x(), before.y() - 70), kDialogBlue);  // above the new place
  ctrl->hide();
  ASSERT_TRUE(
      wait([&] { return x->PixelAt(bar_at().x(), bar_at().y()) == kWindowBackground; }, 5s));
  ctrl->show();
  ASSERT_TRUE(wait([&] { return x->PixelAt(bar_at().x(), bar_at().y()) == kDialogBlue; }, 5s));

  // A new user logs in: click into each field, type, press the button.
  Click(OnScreen(*ctrl, 290, 114));
  Xdotool({"type", "--delay", "15", "new.user@example.org"});
  Click(OnScreen(*ctrl, 290, 164));
  Xdotool({"type", "--delay", "15", "s3cret"});
  // The picture once the caret stands behind the sixth dot of the password.
  const auto dark_near = [&](int px, int py) {
    for (int dx = -3; dx <= 3; ++dx) {
      for (int dy = -3; dy <= 3; ++dy) {
        const QPoint at = OnScreen(*ctrl, px + dx, py + dy);
        if ((x->PixelAt(at.x(), at.y()) & 0xFF) < 0x60) {
          return true;
        }
      }
    }
    return false;
  };
  EXPECT_TRUE(wait([&] { return dark_near(197, 166); }, 5s));
  x->SavePng(ZARN_TEST_OUTPUT_DIR "/browser_ctrl_dialog_filled.png");
  Click(OnScreen(*ctrl, 200, 218));
  const std::string landed = success + "#access_token=" + kToken + "&expires_in=0";
  ASSERT_TRUE(wait([&] { return !navigated.empty() && navigated.back() == landed; }, 20s));

  // An impostor's certificate: an error, and its page is never asked for.
  ctrl->Navigate(impostor.Url("/dialog/oauth"));
  ASSERT_TRUE(wait([&] { return !errors.empty(); }, 20s));
  EXPECT_LT(errors.back(), 0);
  EXPECT_EQ(impostor.request_count("/dialog/oauth"), 0);

  window.close();
  const std::string written = log.Restore();
  EXPECT_EQ(written.find(kToken), std::string::npos);
  EXPECT_EQ(written.find("s3cret"), std::string::npos);
}

}  // namespace
