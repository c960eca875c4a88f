// The organization directory as a user of the local service meets it: the settings the service
// gives make the Client fetch the directory at sign-on and enter the organization's room once
// per sign-on (again after a lost connection), the main window's organization tab lists the directory linked to the account's
// contacts, and after a log-out another account's rows link to that account's contacts.
// Pictures of the filled tab in English and Chinese.
#include "app/client.h"
#include "app/main_window_link.h"
#include "appdata/translation_catalogue.h"
#include "base/secret_string.h"
#include "config/config_impl.h"
#include "contacts/organ_items.h"
#include "contacts/organ_tree.h"
#include "contacts/organization.h"
#include "local_service_client.h"
#include "mainwnd/main_panel.h"
#include "mainwnd/main_window.h"
#include "mainwnd/organization_page.h"
#include "resetting_relay.h"
#include "storage/buddy.h"
#include "storage/chat_domains.h"
#include "storage/data_manager.h"
#include "storage/jid_convert.h"
#include "support/local_service.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QTest>
#include <SQLiteCpp/SQLiteCpp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;
using testing_support::LocalService;

constexpr char kOtherNode[] = "-100001";  // a friend of the demo account

void Settle() { testing_support::WaitUntilProcessingEvents([] { return false; }, 700ms); }

struct RosterCounter : sigslot::has_slots<> {
  void OnLoaded() { ++count; }
  int count = 0;
};

// Every person of the directory, depth first.
std::vector<const contacts::PersonInfo*> Persons(const contacts::OrganInfo& unit) {
  std::vector<const contacts::PersonInfo*> out;
  for (const contacts::PersonInfo& person : unit.persons) out.push_back(&person);
  for (const contacts::OrganInfo& sub : unit.units) {
    for (const contacts::PersonInfo* person : Persons(sub)) out.push_back(person);
  }
  return out;
}

// Whether every person row of the tree, open or folded, shows the contact of the person's jid
// in `model`.
::testing::AssertionResult RowsLinkedTo(const contacts::OrganTree& tree, DataManager& model) {
  int rows = 0;
  std::vector<int> nodes{0};
  while (!nodes.empty()) {
    const int node = nodes.back();
    nodes.pop_back();
    for (int child : tree.GetChildren(node)) nodes.push_back(child);
    const auto* row = dynamic_cast<const contacts::PersonItem*>(tree.GetItem(node));
    if (row == nullptr) continue;
    ++rows;
    const contacts::PersonInfo* person = row->GetPerson();
    const std::string jid = person->brimlowid + "@" + ChatServerDomain();
    if (person->buddy == nullptr || person->buddy != model.FindBuddy(net::Jid(jid))) {
      return ::testing::AssertionFailure() << "the row of " << jid << " is not linked";
    }
  }
  if (rows < 40) return ::testing::AssertionFailure() << "only " << rows << " person rows";
  return ::testing::AssertionSuccess();
}

std::string PasswordOf(const LocalService& service, int64_t uid) {
  SQLite::Database db((service.state() / "data.sqlite3").string());
  SQLite::Statement query(db, "SELECT password FROM users WHERE uid = ?");
  query.bind(1, static_cast<int64_t>(uid));
  return query.executeStep() ? query.getColumn(0).getString() : std::string();
}

// The organization tab of the main window that `client` shows, made current.
OrganizationPage* ShowOrganizationTab(Client& client) {
  auto* window = dynamic_cast<MainWindow*>(client.GetMainWindow()->Widget());
  auto* panel = window != nullptr ? dynamic_cast<MainPanel*>(window->content()) : nullptr;
  if (panel == nullptr || panel->organization_page() == nullptr) return nullptr;
  panel->main_tabs().SetActiveTab(kOrganizationTab);
  return panel->organization_page();
}

// Signs `node` on with the main window, the roster counted by `rosters`.
void SignOn(Client& client, FakeScheduler& clock, const std::string& node,
            const std::string& password) {
  ASSERT_TRUE(client.CheckStart(node));
  LoginInfo login;
  login.name = node;
  login.jid = UidToJidText(node);
  login.password = jwbase::SecretString(password);
  ASSERT_TRUE(client.LogIn(login));
  ASSERT_TRUE(clock.Has(Client::kLoginDelayTimer));
  clock.Fire(Client::kLoginDelayTimer);
  ASSERT_TRUE(WaitFor([&] { return client.GetPumpState() == PUMP_ONLINE; }));
}

void RunOrganizationTab(const char* language, int code, const std::string& suffix,
                        bool another_account) {
  testing_support::TempDir dir;
  LocalService service(dir.path() / "service", {.peers = false});
  ASSERT_TRUE(service.Start()) << "the local service did not start:\n" << service.ReadOutput();
  const LocalServiceClientSetup setup(service, dir.path() / "home", language, code);
  // What "./x run" writes from the service's settings.
  const char* const keys[] = {contacts::kOrganizationKey, contacts::kOrganizationCipherKey,
                              contacts::kOrganizationDomainKey};
  for (const char* key : keys) {
    const std::string value = service.Setting(std::string(key).substr(5));  // without "main."
    ASSERT_FALSE(value.empty()) << key;
    jwbase::AppConfig().SetValue(key, value);
  }
  const std::string token = LoadDemoSocialProfile(service);
  ASSERT_FALSE(token.empty());
  // The chat connection through a relay that can drop it the way a lost network does.
  talk_test::ResettingRelay relay(service.xmpp_plain_port());
  jwbase::AppConfig().SetValue("main.port", relay.port());

  FakeScheduler* clock = nullptr;
  FakeChatSession* chat = nullptr;
  {
    ClientParts parts = LocalServiceClientParts(clock);
    parts.chat_session = [&chat](Client&) {
      auto session = std::make_unique<FakeChatSession>();
      chat = session.get();
      return session;
    };
    AddMainWindow(parts);
    Client client(std::move(parts));
    RosterCounter rosters;
    client.SignalRosterLoaded.connect(&rosters, &RosterCounter::OnLoaded);
    client.Start(false, false, "");
    client.ShowMainWindow();
    client.SetAccessToken(jwbase::SecretString(token));
    ASSERT_NO_FATAL_FAILURE(
        SignOn(client, *clock, LocalService::kDemoNode, LocalService::kDemoPassword));

    // The directory is fetched at sign-on; once it and the roster are in, the room is entered.
    contacts::Organization* org = client.GetOrganization();
    ASSERT_NE(org, nullptr);
    ASSERT_TRUE(WaitFor([&] { return !org->root().name.empty() && rosters.count >= 1; }));
    const std::string room = "example-co@conference." + ChatServerDomain() +
                             " zarn.localhost/organzation 1";
    ASSERT_TRUE(WaitFor([&] { return !chat->group_chats.empty(); }));
    EXPECT_EQ(chat->group_chats, std::vector<std::string>{room});
    // Another roster of the same sign-on enters nothing.
    client.RequestRoster();
    ASSERT_TRUE(WaitFor([&] { return rosters.count >= 2; }));
    EXPECT_EQ(chat->group_chats.size(), 1u);
    // A lost connection: the sign-on after it enters the room again, once.
    relay.Reset();
    ASSERT_TRUE(WaitFor([&] { return client.GetPumpState() == PUMP_CLOSED; }));
    relay.Listen();
    ASSERT_TRUE(clock->Has(Client::kReloginTimer));
    clock->Fire(Client::kReloginTimer);
    ASSERT_TRUE(clock->Has(Client::kLoginDelayTimer));
    clock->Fire(Client::kLoginDelayTimer);
    ASSERT_TRUE(WaitFor([&] { return client.GetPumpState() == PUMP_ONLINE; }));
    ASSERT_TRUE(WaitFor([&] { return rosters.count >= 3; }));
    EXPECT_EQ(chat->group_chats, (std::vector<std::string>{room, room}));

    OrganizationPage* page = ShowOrganizationTab(client);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(WaitFor([&] { return page->tree().populated(); }));
    EXPECT_TRUE(RowsLinkedTo(page->tree(), *client.GetDataManager()));
    auto* window = dynamic_cast<MainWindow*>(client.GetMainWindow()->Widget());
    Settle();
    ASSERT_TRUE(testing_support::SaveWindowPng(*window, "mainpanel_organization_" + suffix));
    // The first unit open: its people with their presence.
    contacts::OrganTree& tree = page->tree();
    const std::vector<int>& top = tree.GetChildren(0);
    const auto unit = std::find_if(top.begin(), top.end(), [&](int node) {
      return dynamic_cast<const contacts::SectionItem*>(tree.GetItem(node)) != nullptr;
    });
    ASSERT_NE(unit, top.end());
    tree.Open(*unit);
    Settle();
    ASSERT_TRUE(testing_support::SaveWindowPng(*window, "mainpanel_organization_open_" + suffix));
    tree.Close(*unit);
    page->search_edit().setFocus();
    QTest::keyClicks(&page->search_edit(), "zw");
    ASSERT_TRUE(WaitFor([&] { return page->tree().search_active; }));
    Settle();
    ASSERT_TRUE(
        testing_support::SaveWindowPng(*window, "mainpanel_organization_search_" + suffix));

    if (another_account) {
      // A tree that outlives the log-out (the panel's goes with its window) is let go of too.
      contacts::OrganTree kept;
      kept.SetClient(&client.GetContactsClient());
      client.RegisterOrganTree(kept);
      kept.Load();
      ASSERT_TRUE(kept.populated());

      // Log-out: the directory stays, but nothing of it points into the account that went.
      ASSERT_TRUE(client.Logout());
      ASSERT_TRUE(WaitFor([&] { return client.GetDataManager() == nullptr; }));
      EXPECT_EQ(kept.client(), nullptr);
      EXPECT_FALSE(kept.populated());
      EXPECT_EQ(kept.GetLineCount(), 1) << "no rows of the old account";
      EXPECT_EQ(client.GetOrganization(), org) << "kept, and never replaced";
      EXPECT_FALSE(org->entered());
      for (const contacts::PersonInfo* person : Persons(org->root())) {
        EXPECT_EQ(person->buddy, nullptr) << person->name;
      }

      // Another account: its own roster enters the room again, its tab links to its contacts.
      ASSERT_NO_FATAL_FAILURE(SignOn(client, *clock, kOtherNode,
                                     PasswordOf(service, -std::stoll(kOtherNode))));
      ASSERT_TRUE(WaitFor([&] { return rosters.count >= 4 && chat->group_chats.size() >= 1; }));
      EXPECT_EQ(chat->group_chats, std::vector<std::string>{room}) << "the new session's own";
      page = ShowOrganizationTab(client);
      ASSERT_NE(page, nullptr);
      ASSERT_TRUE(WaitFor([&] { return page->tree().populated(); }));
      EXPECT_TRUE(RowsLinkedTo(page->tree(), *client.GetDataManager()));
      ASSERT_TRUE(client.Logout());
      ASSERT_TRUE(WaitFor([&] { return client.GetDataManager() == nullptr; }));
    }
    window->hide();
  }
  for (const char* key : keys) {
    jwbase::AppConfig().SetValue(key, std::string());
  }
}

TEST(ClientOrganizationScreens, TheOrganizationTabOfTheDemoAccountThenAnotherAccount) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({}));
    return;
  }
  EnsureTestApplication();
  RunOrganizationTab("EN-US", appdata::kLangEnUs, "en", /*another_account=*/true);
  RunOrganizationTab("ZH-CN", appdata::kLangZhCnUtf8, "zh_cn", /*another_account=*/false);
}

}  // namespace
}  // namespace jwtalk
