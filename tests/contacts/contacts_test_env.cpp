/*
 * Gives contact tests a loaded model over process-wide settings, ways to put buddies and presences
 * into it, and hooks that answer prompts. A test creates the client first, since its constructor
 * points the configuration at a temporary folder and loads the model, then fills it through Add
 * and SetPresence. Pump afterwards lets events and timed callbacks run, so that widgets catch up
 * before a test checks them.
 */
#include "contacts_test_env.h"

#include "appdata/menu_cmd.h"
#include "config/config_impl.h"
#include "contacts/contact_prompts.h"
#include "storage/buddy.h"
#include "support/qt_widget_app.h"
#include "ui/ui_clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>

namespace contacts {

TestClient::TestClient() {
  testing_support::EnsureWidgetApp();
  jwbase::AppConfig().SetValue("run.config-dir", dir.path().string());
  jwbase::AppConfig().SetValue("main.feed-path", std::string());
  jwbase::AppConfig().RemoveBranch("run.main-buddytree-scroll-pos");
  config.SetUser("1000");
  model = std::make_unique<jwtalk::DataManager>("-1000@chat.zarn.im");
  model->Load();
}

TestClient::~TestClient() {
  // The model goes first: members are destroyed only after this body, so the configuration would
  // otherwise be reset under a living model.
  model.reset();
  config.Reset(false);
}

void TestClient::RequestVCard(jwtalk::Buddy& buddy) { vcards.push_back(buddy.jid.Str()); }

jwtalk::Buddy* TestClient::Add(int id, const std::string& name,
                               const std::vector<std::string>& groups) {
  jwtalk::Buddy record(net::Jid("-" + std::to_string(id) + "@chat.zarn.im"));
  record.name = name;
  return model->AddBuddy(record, groups);
}

void TestClient::SetPresence(jwtalk::Buddy* buddy, int show, bool web) {
  jwtalk::Buddy record = *buddy;
  // Dropping the old resources leaves a buddy with one presence at most: show 0 leaves none, show
  // 5 with web leaves just "/web1".
  record.resources.clear();
  if (show != 0) {
    net::Status status;
    status.jid = net::Jid(buddy->jid.BareJid().Str() + (web ? "/web1" : "/TalkProxy1"));
    status.available = true;
    status.show = show;
    record.UpdateResource(status);
  }
  model->UpdateBuddy(record);
}

PromptRecorder::PromptRecorder() {
  auto ask = [this](QWidget*, const std::string& qtf) {
    questions.push_back(qtf);
    return answer ? answer(qtf) : true;
  };
  SetContactPrompts(ask, [this](QWidget*, const std::string& qtf) { messages.push_back(qtf); });
  appdata::SetMenuCmdPrompt(ask);
}

PromptRecorder::~PromptRecorder() {
  // The hooks hold this recorder's address, so they are cleared before it dies. They are emptied,
  // not restored, so recorders must not overlap.
  SetContactPrompts(nullptr, nullptr);
  appdata::SetMenuCmdPrompt(nullptr);
}

std::vector<std::string> Entries(const appdata::MenuCmdList& list) {
  std::vector<std::string> out;
  for (const auto& cmd : list.commands()) {
    const std::string text = cmd->GetPath().empty() ? "" : cmd->GetPath().back();
    out.push_back(cmd->check > 0 ? "[x]" + text : text);
  }
  return out;
}

bool Pick(appdata::MenuCmdList& list, const std::string& text) {
  for (const auto& cmd : list.commands()) {
    if (!cmd->GetPath().empty() && cmd->GetPath().back() == text) {
      cmd->Invoke();
      return true;
    }
  }
  return false;
}

void Pump(int ms) {
  QElapsedTimer timer;
  timer.start();
  ui::ManualClock* clock = ui::ManualClock::Installed();
  int advanced = 0;
  do {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The manual clock follows the real time but never beyond `ms`: however late the machine
    // runs, exactly the callbacks due within `ms` have run when the pump returns.
    const int now = static_cast<int>(std::min<qint64>(timer.elapsed(), ms));
    if (clock != nullptr && now > advanced) {
      clock->Advance(static_cast<uint32_t>(now - advanced));
      advanced = now;
    }
  } while (timer.elapsed() < ms);
  if (clock != nullptr) {
    // Adds what the loop left over: if its last reading was 98 of 100 ms, 2 more pass here. The
    // extra event round delivers what those callbacks posted.
    clock->Advance(static_cast<uint32_t>(ms - advanced));
    QCoreApplication::processEvents();
  }
}

}  // namespace contacts
