// The main panel's organization tab against the directory the local service serves: the tab and
// its page exist only with a directory configured, the directory loads when the tab becomes
// current, and the tab's search box filters the tree in place.

#include "base/service_settings.h"
#include "config/config_impl.h"
#include "contacts/organ_items.h"
#include "contacts/organ_tree.h"
#include "contacts/organization.h"
#include "contacts_test_env.h"
#include "directory_fixture.h"
#include "fake_main_wnd_client.h"
#include "mainwnd/main_panel.h"
#include "mainwnd/organization_page.h"
#include "support/local_service.h"
#include "support/wait_until.h"
#include "ui/ui_clock.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace jwtalk {
namespace {

using mainwnd_test::FakeMainWndClient;

// The texts of the tree's lines, top to bottom.
std::vector<std::string> TreeLines(const contacts::ItemTree& tree) {
  std::vector<std::string> out;
  for (int line = 1; line < tree.GetLineCount(); ++line) {
    const contacts::ItemBase* item = tree.GetItem(tree.GetLineNode(line));
    out.push_back(item != nullptr ? item->GetText() : "?");
  }
  return out;
}

// The units from the root's child down to the one that holds the person of that name; empty
// when nobody has that name.
bool UnitsAbove(contacts::OrganInfo& unit, const std::string& name,
                std::vector<const contacts::OrganInfo*>& path) {
  for (const contacts::PersonInfo& person : unit.persons) {
    if (person.name == name) return true;
  }
  for (contacts::OrganInfo& sub : unit.units) {
    path.push_back(&sub);
    if (UnitsAbove(sub, name, path)) return true;
    path.pop_back();
  }
  return false;
}

class OrganizationPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service_.Start()) << service_.ReadOutput();
    saved_ = jwbase::GetServiceSettings();
    jwbase::ServiceSettings settings = saved_;
    settings.ca_bundle = service_.ca_cert().string();
    jwbase::SetServiceSettings(settings);
    // The organization settings the service gives its users.
    ASSERT_EQ(service_.Setting("organization"), service_.web_url() + "directory");
    directory_ = std::make_unique<directory_fixture::ScopedDirectoryConfig>(
        service_.Setting("organization"), service_.Setting("organization-key"));
    client_.contacts = &contacts_;
    contacts_.organization = &org_;
    contacts_.own_jid = "-100000@chat.localhost/zarn";
    (void)client_.config.SetUser("1000");
  }
  void TearDown() override {
    directory_.reset();
    jwbase::SetServiceSettings(saved_);
  }

  std::unique_ptr<MainPanel> MakePanel() {
    auto panel = std::make_unique<MainPanel>(client_, &window_);
    panel->resize(363, 650);
    window_.resize(363, 650);
    window_.show();
    clock_.Advance(550);  // the friend trees' first fill
    return panel;
  }
  bool WaitFilled(const contacts::OrganTree& tree) {
    return testing_support::WaitUntilProcessingEvents([&] { return tree.populated(); },
                                                      std::chrono::seconds(20));
  }
  // The organization tab made current and filled, in the active window; its rows in `whole`.
  ::testing::AssertionResult ShowFilledTab(MainPanel& panel, std::vector<std::string>& whole) {
    panel.main_tabs().SetActiveTab(kOrganizationTab);
    if (!WaitFilled(panel.organization_page()->tree())) {
      return ::testing::AssertionFailure() << "the directory did not arrive";
    }
    whole = TreeLines(panel.organization_page()->tree());
    window_.activateWindow();
    if (!QTest::qWaitForWindowActive(&window_)) {
      return ::testing::AssertionFailure() << "the window did not become active";
    }
    return ::testing::AssertionSuccess();
  }

  ui::ManualClock clock_{0};
  FakeMainWndClient client_;
  contacts::TestClient contacts_;
  testing_support::LocalService service_{contacts_.dir.path() / "service",
                                         {.half = testing_support::LocalService::Half::kWebOnly}};
  contacts::Organization org_{&contacts_};
  jwbase::ServiceSettings saved_;
  std::unique_ptr<directory_fixture::ScopedDirectoryConfig> directory_;
  QWidget window_;
};

TEST_F(OrganizationPageTest, TheDirectoryLoadsWhenTheTabBecomesCurrent) {
  auto panel = MakePanel();
  OrganizationPage* page = panel->organization_page();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(panel->main_tabs().GetCount(), 4);
  EXPECT_EQ(client_.registered_organ_trees,
            std::vector<contacts::OrganTree*>{&page->tree()}) << "log-out detaches it";
  EXPECT_FALSE(org_.requested()) << "nothing before the tab is current";
  EXPECT_EQ(page->tree().GetLineCount(), 1);

  panel->main_tabs().SetActiveTab(kOrganizationTab);
  EXPECT_EQ(TreeLines(page->tree()), std::vector<std::string>{contacts::OrganTree::kWaitingText});
  ASSERT_TRUE(WaitFilled(page->tree()));
  const std::vector<std::string> lines = TreeLines(page->tree());
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "Demo User");
  EXPECT_EQ(lines[1].rfind("Engineering  (", 0), 0u) << lines[1];

  // The page's parts at the panel's size.
  const QRect area = panel->main_tabs().page_area().rect();
  EXPECT_EQ(page->size(), area.size());
  EXPECT_EQ(page->search_edit().geometry(), QRect(2, 2, area.width() - 4, 20));
  EXPECT_EQ(page->clear_button().geometry(), QRect(area.width() - 4 - 4 - 11, 4, 11, 11));
  EXPECT_EQ(page->tree().geometry(), QRect(0, 24, area.width(), area.height() - 24));

  // Back on the tab later: the same rows, not a second fill.
  panel->main_tabs().SetActiveTab(kFriendsTab);
  panel->main_tabs().SetActiveTab(kOrganizationTab);
  EXPECT_EQ(TreeLines(page->tree()), lines);
}

TEST_F(OrganizationPageTest, AStoredOrganizationTabLoadsAtOnce) {
  client_.config.SetUserValue("main-tab-index", 3);
  auto panel = MakePanel();
  ASSERT_NE(panel->organization_page(), nullptr);
  EXPECT_EQ(panel->main_tabs().current()->index, kOrganizationTab);
  EXPECT_TRUE(org_.downloading());
  ASSERT_TRUE(WaitFilled(panel->organization_page()->tree()));
}

TEST_F(OrganizationPageTest, TheSearchBoxFiltersTheTreeInPlace) {
  auto panel = MakePanel();
  OrganizationPage& page = *panel->organization_page();
  std::vector<std::string> whole;
  ASSERT_TRUE(ShowFilledTab(*panel, whole));

  // "zw" are the readings' initials of 张伟 only: the person and the units above, all open.
  std::vector<const contacts::OrganInfo*> path;
  ASSERT_TRUE(UnitsAbove(org_.root(), "张伟", path));
  std::vector<std::string> found;
  for (const contacts::OrganInfo* unit : path) found.push_back(unit->name + "  (1)");
  found.push_back("张伟");
  page.search_edit().setFocus();
  QTest::keyClicks(&page.search_edit(), "zw");
  clock_.Advance(99);
  EXPECT_EQ(TreeLines(page.tree()), whole) << "not before the delay";
  clock_.Advance(1);
  EXPECT_EQ(TreeLines(page.tree()), found);
  EXPECT_TRUE(page.clear_button().isVisible());
  EXPECT_TRUE(page.tree().search_active);

  // Enter gives the tree the focus with the cursor on its first row.
  QTest::keyClick(&page.search_edit(), Qt::Key_Return);
  EXPECT_TRUE(page.tree().hasFocus());
  EXPECT_EQ(page.tree().GetCursor(), page.tree().GetLineNode(1));

  // Escape over the tree (the panel's keys) empties the box; the whole tree comes back 100 ms
  // later. Ctrl+F then takes the focus back to the box.
  QTest::keyClick(&page.tree(), Qt::Key_Escape);
  EXPECT_TRUE(page.search_edit().text().isEmpty());
  clock_.Advance(100);
  EXPECT_EQ(TreeLines(page.tree()), whole);
  EXPECT_FALSE(page.tree().search_active);
  EXPECT_FALSE(page.clear_button().isVisible());
  QTest::keyClick(&page.tree(), Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(page.search_edit().hasFocus());

  // Blanks are no text; the clear button empties the box at once.
  QTest::keyClicks(&page.search_edit(), "   ");
  clock_.Advance(100);
  EXPECT_EQ(TreeLines(page.tree()), whole);
  EXPECT_FALSE(page.clear_button().isVisible());
  page.search_edit().clear();
  QTest::keyClicks(&page.search_edit(), "zw");
  clock_.Advance(100);
  ASSERT_TRUE(page.clear_button().isVisible());
  QTest::mouseClick(&page.clear_button(), Qt::LeftButton);
  EXPECT_EQ(TreeLines(page.tree()), whole);
  EXPECT_TRUE(page.search_edit().text().isEmpty());
}

TEST_F(OrganizationPageTest, TypingInTheFriendsBoxSoonAfterCancelsTheOrganizationSearch) {
  auto panel = MakePanel();
  OrganizationPage& page = *panel->organization_page();
  std::vector<std::string> whole;
  ASSERT_TRUE(ShowFilledTab(*panel, whole));

  page.search_edit().setFocus();
  QTest::keyClicks(&page.search_edit(), "zw");
  clock_.Advance(50);
  panel->main_tabs().SetActiveTab(kFriendsTab);
  panel->search_edit().setFocus();
  QTest::keyClicks(&panel->search_edit(), "q");
  clock_.Advance(100);
  EXPECT_TRUE(panel->search_window().isVisible()) << "the friends search ran";
  EXPECT_EQ(TreeLines(page.tree()), whole) << "the organization search did not";
}

// Without "main.organization": neither the tab nor its page (the stored tab is clamped).
TEST(OrganizationPageAbsentTest, NoPageWithoutADirectory) {
  ui::ManualClock clock{0};
  FakeMainWndClient client;
  contacts::TestClient contacts;
  jwbase::AppConfig().SetValue(contacts::kOrganizationKey, std::string());
  client.contacts = &contacts;
  (void)client.config.SetUser("1000");
  client.config.SetUserValue("main-tab-index", 3);
  MainPanel panel(client);
  EXPECT_EQ(panel.organization_page(), nullptr);
  EXPECT_EQ(panel.main_tabs().GetCount(), 3);
  EXPECT_EQ(panel.main_tabs().current()->index, kApplicationsTab);
  EXPECT_TRUE(client.registered_organ_trees.empty());
}

}  // namespace
}  // namespace jwtalk
