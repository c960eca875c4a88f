#pragma once

#include <QObject>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

class QWebEngineProfile;
class QWebEngineView;
class QWidget;

namespace browser {

class HostPage;
class RequestMonitor;

// What the hosted browser hands to its window: reports (code, extra number, text) and posted
// answers to the owner (message, wParam, lParam).
struct HostOutput {
  std::function<void(uint32_t code, uint32_t extra, const std::string& text)> report;
  std::function<void(uint32_t message, uint32_t wparam, uint32_t lparam)> post;
};

struct HostSettings {
  std::string web_host;           // cookie commands set their cookies for http://<web_host>/
  std::filesystem::path ca_file;  // certificates issued by it are accepted; empty: none
};

// The web browser inside the popup: a web view on a profile of its own that keeps nothing
// (off the record), whose page events become the protocol's reports. Lives on the UI thread.
class BrowserHost : public QObject {
 public:
  BrowserHost(QWidget* popup, HostSettings settings, HostOutput output);
  ~BrowserHost() override;

  [[nodiscard]] QWebEngineView* view() const { return view_; }

  void Navigate(const std::string& url);
  void SetCookie(const std::string& text);
  void Back();
  void Forward();
  void Stop();
  void Refresh();  // bypassing the cache while Shift is held
  void AddHostFlags(uint32_t flags);
  void AddScrollFlags(uint32_t flags);
  void SetSoundOn(bool on);
  void AnswerBodySize();
  void AnswerFlashRect();
  void AnswerCookie();
  void AnswerGameUrl();

 private:
  void OnLoadFinished(bool ok);
  void OnCompletedPage(const QVariant& answer);
  void ReportCommandState();
  void OnCookieAdded(const std::string& name_value, const std::string& raw_form);
  void RunScript(const std::string& script, std::function<void(const QVariant&)> answer);

  HostSettings settings_;
  HostOutput output_;
  QWebEngineProfile* profile_;  // owned by this object; outlives the page (declared first)
  RequestMonitor* monitor_;     // owned by this object
  HostPage* page_;              // owned by the view
  QWebEngineView* view_;        // owned by the popup
  uint32_t host_ui_flags_ = 0;
  uint32_t scroll_flags_ = 0;
  std::string current_url_;
  bool new_window_seen_ = false;  // since the last top-level navigation
  int can_go_back_ = -1;          // what was last posted; -1 before anything was
  int can_go_forward_ = -1;
  std::multiset<std::string> own_cookies_;  // set by cookie commands: no response cookies
};

}  // namespace browser
