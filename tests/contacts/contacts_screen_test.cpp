// The friend tree, the recent list, the search popup, the mention picker, the group editor and
// a row's menu on a real X server with the CJK font, written as pictures for a person to look
// at.
#include "appdata/translation_catalogue.h"
#include "contacts/at_search.h"
#include "contacts/buddy_item.h"
#include "contacts/buddy_row_ctrls.h"
#include "contacts/buddy_search_wnd.h"
#include "contacts/buddy_tree.h"
#include "contacts/group_item.h"
#include "contacts/group_name_edit.h"
#include "contacts/search_tree.h"
#include "contacts_test_env.h"
#include "storage/buddy.h"
#include "storage/group.h"
#include "support/builtin_skin.h"
#include "support/screenshot.h"
#include "support/whole_text.h"

#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace contacts {
namespace {

using jwtalk::Buddy;
using testing_support::InScreenChild;
using testing_support::RunThisTestOnXvfb;
using testing_support::SaveWindowPng;

// A model with English and Chinese names in every presence, a VIP, an unread count and a
// rich status.
struct People {
  explicit People(TestClient& client) {
    const struct {
      int id;
      const char* name;
      std::vector<std::string> groups;
      int show;
      bool web;
    } rows[] = {
        {1, "张三", {"同事"}, 5, false},      {2, "李四", {"同事"}, 3, false},
        {3, "王五", {"同事"}, 4, false},      {4, "Alice Walker", {"同事"}, 5, true},
        {5, "赵六", {"同事"}, 0, false},      {6, "Bob", {"Friends"}, 5, false},
        {7, "陈小明", {"Friends"}, 0, false}, {8, "Zoe", {"Family"}, 5, false},
        {9, "妈妈", {"Family"}, 5, false},
    };
    for (const auto& r : rows) {
      Buddy* buddy = client.Add(r.id, r.name, r.groups);
      client.SetPresence(buddy, r.show, r.web);
      by_id.push_back(buddy);
    }
    Buddy record = *by_id[0];
    record.vip = -2;
    record.status = "在开会，稍后回复";
    record.richstatus = "<a>忙碌中</a>";
    client.model->UpdateBuddy(record);
    by_id[1]->unread_count = 3;
    Buddy bob = *by_id[5];
    bob.status = "Out for lunch";
    client.model->UpdateBuddy(bob);
    Buddy alice = *by_id[3];  // the demo's longest status beside a long name
    alice.status = alice.richstatus = "Reading: The Name of the Wind";
    client.model->UpdateBuddy(alice);
    client.model->AddGroup("Empty group");
  }
  std::vector<Buddy*> by_id;
};

TEST(ContactsScreensRun, GroupedTreeRecentListMenuAndEditor) {
  if (!InScreenChild()) {
    ASSERT_TRUE(RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  testing_support::UseBuiltInSkin();  // the presence pictures and frames are the skin's
  TestClient client;
  People people(client);
  for (const char* g : {"同事", "Family"}) {
    client.config.SetUserValue(std::string("main-buddytree-opened-groups-") + g, true);
  }
  BuddyTree tree;
  tree.setWindowTitle("friends");
  tree.WhenFilter = [](const Buddy*, const std::string*) { return true; };
  tree.resize(260, 520);
  tree.SetClient(&client);
  tree.show();
  Pump(700);
  // Hover over 李四 (the unread one) and select 张三.
  const jwtalk::Group* colleagues = client.model->FindGroup("同事");
  auto* zhang =
      dynamic_cast<BuddyItem*>(tree.FindItem(BuddyKey{people.by_id[0], &colleagues->name}));
  auto* li = dynamic_cast<BuddyItem*>(tree.FindItem(BuddyKey{people.by_id[1], &colleagues->name}));
  ASSERT_NE(zhang, nullptr);
  ASSERT_NE(li, nullptr);
  tree.SelectOne(zhang->node(), true);
  tree.SetCursor(zhang->node());
  QTest::mouseMove(tree.viewport(), li->rect().center());
  Pump(100);
  EXPECT_TRUE(SaveWindowPng(tree, "contacts_friend_tree"));
  // A status too long for its row ends in an ellipsis at the row's edge; a short one is whole.
  for (const jwtalk::Buddy* buddy : {people.by_id[3], people.by_id[0]}) {
    auto* row = dynamic_cast<BuddyItem*>(tree.FindItem(BuddyKey{buddy, &colleagues->name}));
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->rich_status(), nullptr);
    const QString status = row->rich_status()->toPlainText();
    EXPECT_EQ(status.endsWith(QChar(0x2026)), buddy == people.by_id[3]) << status.toStdString();
    EXPECT_TRUE(testing_support::ShowsItsWholeText(*row->rich_status()));
  }

  // The same at head size 50.
  client.config.SetUserValue("buddytree.headsize", std::string("50"));
  Pump(200);
  EXPECT_TRUE(SaveWindowPng(tree, "contacts_friend_tree_50"));
  client.config.SetUserValue("buddytree.headsize", std::string("30"));

  // A row's menu, in Chinese.
  appdata::SetCurrentLanguage(appdata::kLangZhCnUtf8);
  appdata::MenuCmdList list;
  tree.GetSelectionMenu(list);
  QMenu menu;
  list.ShowMenu(menu);
  menu.popup(tree.mapToGlobal(QPoint(60, 80)));
  Pump(100);
  EXPECT_TRUE(SaveWindowPng(menu, "contacts_menu_zh"));
  menu.close();

  // The group editor.
  const jwtalk::Group* family = client.model->FindGroup("Family");
  auto* row = dynamic_cast<GroupItem*>(tree.FindItem(GroupKey{&family->name}));
  ASSERT_NE(row, nullptr);
  row->BeginRename();
  Pump(500);
  ASSERT_NE(row->name_edit(), nullptr);
  EXPECT_TRUE(SaveWindowPng(*row->name_edit(), "contacts_group_editor"));
  row->CloseNameEdit();
  appdata::SetCurrentLanguage(appdata::kLangEnUs);

  // The recent contacts.
  for (int i : {0, 3, 5, 6}) client.model->AddRecentContact(people.by_id[size_t(i)]);
  BuddyTree recent;
  recent.WhenFilter = tree.WhenFilter;
  recent.SetListMode(true);
  recent.SetListKind(1);
  recent.resize(260, 200);
  recent.SetClient(&client);
  recent.show();
  Pump(700);
  EXPECT_TRUE(SaveWindowPng(recent, "contacts_recent_list"));
}

TEST(ContactsScreensRun, SearchPopupAndMentionPicker) {
  if (!InScreenChild()) {
    ASSERT_TRUE(RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  testing_support::UseBuiltInSkin();  // the presence pictures and frames are the skin's
  TestClient client;
  People people(client);
  BuddySearchWnd<SearchTree> search;
  search.tree().WhenFilter = [](const Buddy*, const std::string*) { return true; };
  search.setGeometry(100, 100, 220, 300);
  search.SetClient(&client);
  search.show();
  Pump(100);
  search.AdjustHeight();
  Pump(50);
  EXPECT_TRUE(SaveWindowPng(search, "contacts_search_popup"));

  AtBuddySearchWnd picker;
  std::string query;
  picker.tree().WhenFilter = [&query](const Buddy* buddy, const std::string*) {
    return query.empty() || buddy->GetDisplayName().find(query) != std::string::npos;
  };
  picker.max_height = 425;
  picker.tree().SetClient(&client);
  picker.tree().SetSearchMode(true);
  picker.tree().SetListMode(true);
  const auto fill = [&](const std::string& text, int placement) {
    query = text;
    picker.setGeometry(300, 100, AtBuddySearchWnd::kWidth, 300);
    picker.ShowNoResult(false);
    picker.ClearRows();
    picker.tree().ResetAll();
    if (picker.tree().GetLineCount() < 2) picker.ShowNoResult(true);
    picker.Place(placement);
    picker.tree().SetOrder(placement == 0 ? 1 : 0);
    picker.tree().Sort(placement == 0 ? 1 : 0);
    Pump(100);
  };
  picker.show();
  fill("", 1);
  picker.HighlightDown();
  picker.HighlightUp();
  EXPECT_TRUE(SaveWindowPng(picker, "contacts_mention_below"));
  fill("", 0);
  EXPECT_TRUE(SaveWindowPng(picker, "contacts_mention_above"));
  fill("nobody", 1);
  EXPECT_TRUE(SaveWindowPng(picker, "contacts_mention_empty"));
}

}  // namespace
}  // namespace contacts
