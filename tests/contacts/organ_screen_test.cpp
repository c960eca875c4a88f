// The organization tree on a real X server with the CJK font: every presence, the waiting line
// and a person's tooltip, written as pictures for a person to look at.
#include "contacts/organ_items.h"
#include "contacts/organ_tree.h"
#include "contacts/organization.h"
#include "contacts_test_env.h"
#include "directory_fixture.h"
#include "storage/buddy.h"
#include "support/builtin_skin.h"
#include "support/screenshot.h"

#include <QApplication>
#include <QToolTip>

#include <gtest/gtest.h>

namespace contacts {
namespace {

using testing_support::InScreenChild;
using testing_support::RunThisTestOnXvfb;
using testing_support::SaveWindowPng;

// The sample directory with Chinese names and a person in every presence.
std::string ScreenDirectoryXml() {
  return "<organization name=\"示例公司\" groupname=\"example-co\">"
         "<person email=\"boss@x.org\" office=\"总经理\" name=\"Boss 王\" brimlowid=\"-1000\"/>"
         "<organ name=\"销售部\">"
         "<person email=\"a@x.org\" office=\"Engineer\" name=\"Ann Lee\" brimlowid=\"-11\"/>"
         "<person email=\"b@x.org\" name=\"李静\" brimlowid=\"-12\"/>"
         "<organ name=\"华东区\"><person email=\"c@x.org\" phone=\"010-2\" name=\"张伟\" "
         "brimlowid=\"-13\"/><person email=\"e@x.org\" name=\"Eve\" brimlowid=\"-15\"/></organ>"
         "<organ name=\"West\"><person email=\"d@x.org\" name=\"Dan 陈\" brimlowid=\"-14\"/>"
         "</organ></organ>"
         "<organ name=\"Engineering\"><person email=\"f@x.org\" name=\"Fay\" brimlowid=\"-16\"/>"
         "</organ></organization>";
}

TEST(OrganTreeScreensRun, TreeWithEveryPresenceWaitingLineAndTooltip) {
  if (!InScreenChild()) {
    ASSERT_TRUE(RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  testing_support::UseBuiltInSkin();  // the presence pictures and frames are the skin's
  TestClient client;
  Organization org(&client);
  client.organization = &org;
  {
    // Nothing answers at this address: the waiting line stays.
    directory_fixture::ScopedDirectoryConfig config("https://127.0.0.1:9/directory",
                                                    directory_fixture::kTestKeyHex);
    OrganTree waiting;
    waiting.setWindowTitle("organization");
    waiting.resize(260, 160);
    waiting.SetClient(&client);
    waiting.Load();
    EXPECT_TRUE(SaveWindowPng(waiting, "contacts_organ_tree_waiting"));
  }
  directory_fixture::ScopedDirectoryConfig config("https://directory.test/org",
                                                  directory_fixture::kTestKeyHex);
  org.OnRequestDone(200, directory_fixture::EncryptDirectoryBytes(directory_fixture::TestKey(),
                                                                  ScreenDirectoryXml()));
  ASSERT_FALSE(org.root().name.empty());

  OrganTree tree;
  tree.setWindowTitle("organization");
  tree.resize(260, 440);
  tree.SetClient(&client);
  tree.Load();
  tree.OpenDeep(0, true);
  // Online (desktop and web), away, busy, offline; the own row online.
  const struct {
    int id;
    int show;
    bool web;
  } presences[] = {{1000, 5, false}, {11, 5, false}, {12, 3, false},
                   {13, 4, false},   {15, 5, true},  {14, 0, false}};
  for (const auto& p : presences) {
    client.SetPresence(client.model->GetBuddy("-" + std::to_string(p.id) + "@chat.zarn.im"), p.show,
                       p.web);
  }
  EXPECT_TRUE(SaveWindowPng(tree, "contacts_organ_tree"));

  QToolTip::showText(
      tree.mapToGlobal(QPoint(120, 60)),
      QString::fromStdString(PersonItem(&org.root().units[0].units[0].persons[0],
                                        &org.root().units[0].units[0], &client, nullptr)
                                 .ToolTipText()),
      &tree);
  Pump(300);
  QWidget* tip = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->inherits("QTipLabel") && widget->isVisible()) tip = widget;
  }
  ASSERT_NE(tip, nullptr);
  EXPECT_TRUE(SaveWindowPng(*tip, "contacts_organ_tooltip"));
}

}  // namespace
}  // namespace contacts
