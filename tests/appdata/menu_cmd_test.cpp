/*
 * Checks how menu commands become a Qt menu and what happens when one is picked. A command's path
 * is cut into sub-menu levels, a list of commands is shown in a QMenu or intersected with the
 * lists of other selected items, and a pick asks the command's question, runs its action and then
 * its done callback. Questions go through one replaceable prompt function, which FakePrompt takes
 * over for the length of a test, so no dialog opens.
 */
#include "appdata/menu_cmd.h"

#include "support/qt_application.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <gtest/gtest.h>


namespace appdata {
namespace {

// Set during static initialisation, and its value is never read. The other tests of the suite that
// need a QApplication rely on this environment too, so it must stay even if no test here uses it.
[[maybe_unused]] const bool qt_application =
    testing_support::AddQtApplicationEnvironment("app_tests");

// Answers every question with `answer` and records it; `during` runs while the question is
// open, as the user's other actions would in the dialog's event loop.
class FakePrompt {
 public:
  // The installed function keeps a pointer to this object, so a FakePrompt must neither be copied
  // nor moved while it is in use.
  FakePrompt() {
    SetMenuCmdPrompt([this](QWidget*, const std::string& question) {
      questions.push_back(question);
      // An empty std::function throws when called, and most tests leave this one unset.
      if (during) {
        during();
      }
      return answer;
    });
  }
  // Takes the prompt out again, since it would otherwise point to a destroyed object once the test
  // ends.
  ~FakePrompt() { SetMenuCmdPrompt(nullptr); }

  bool answer = true;
  std::function<void()> during;
  std::vector<std::string> questions;
};

// Writes a separator as "-", so that one list comparison checks both the order and the kinds of
// the items.
QStringList Texts(const QMenu& menu) {
  QStringList texts;
  for (const QAction* action : menu.actions()) {
    texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
  }
  return texts;
}

// The text must match in full, with the ampersand of its shortcut key. Callers that use the result
// directly count on the item being there.
QAction* ActionNamed(const QMenu& menu, const QString& text) {
  for (QAction* action : menu.actions()) {
    if (action->text() == text) {
      return action;
    }
  }
  return nullptr;
}

TEST(SplitMenuPath, CutsAtEveryByteOneKeepingEmptyPieces) {
  struct Case {
    std::string text;
    MenuPath path;
  };
  // Two separators give three pieces, all empty here, but an empty text gives no piece at all. The
  // literal is broken before Family because F is a hex digit and would be read as part of the \x01
  // escape.
  const Case cases[] = {{"", {}},
                        {"Rename(&R)", {"Rename(&R)"}},
                        {"Move friends to(&M)\x01"
                         "Family",
                         {"Move friends to(&M)", "Family"}},
                        {"Add to(&A)\x01", {"Add to(&A)", ""}},
                        {"\x01\x01", {"", "", ""}}};
  for (const Case& c : cases) {
    EXPECT_EQ(SplitMenuPath(c.text), c.path) << c.text;
  }
}

TEST(MenuCmdList, BuildsSubMenusSeparatorsAndCheckMarksInListOrder) {
  MenuCmdList list;
  int picked = 0;
  SimpleMenuCmd family(
      "Move friends to(&M)\x01"
      "Family",
      [&] { picked = 1; }, nullptr);
  // A check of 1 shows a set mark and 0 a cleared one, while a command that leaves check alone,
  // such as Delete, is not checkable.
  family.check = 1;
  list.Add(family);
  list.Add(SimpleMenuCmd(
      "", [] {}, nullptr));  // an empty path is never shown
  list.Add(SimpleMenuCmd(
      "-", [] {}, nullptr));
  SimpleMenuCmd rename(
      "Rename(&R)", [&] { picked = 2; }, nullptr);
  rename.check = 0;
  list.Add(rename);
  // Added after Rename, yet it joins the sub-menu opened by Family, which keeps the place of its
  // first command at the top.
  list.Add(SimpleMenuCmd(
      "Move friends to(&M)\x01Work", [&] { picked = 3; }, nullptr));
  list.Add(SimpleMenuCmd(
      "Delete(&D)", [] {}, nullptr));

  QMenu menu;
  list.ShowMenu(menu);
  EXPECT_EQ(Texts(menu), (QStringList{"Move friends to(&M)", "-", "Rename(&R)", "Delete(&D)"}));
  QAction* sub_item = ActionNamed(menu, "Move friends to(&M)");
  ASSERT_TRUE(sub_item && sub_item->menu());
  EXPECT_TRUE(sub_item->isCheckable() && sub_item->isChecked());  // from its first command
  EXPECT_TRUE(ActionNamed(menu, "Rename(&R)")->isCheckable());
  EXPECT_FALSE(ActionNamed(menu, "Rename(&R)")->isChecked());
  EXPECT_FALSE(ActionNamed(menu, "Delete(&D)")->isCheckable());

  QMenu* sub = sub_item->menu();
  EXPECT_TRUE(sub->actions().isEmpty());  // filled when it opens
  // Emitting the signal by hand stands for opening the sub-menu, so the test needs no window on
  // screen.
  Q_EMIT sub->aboutToShow();
  Q_EMIT sub->aboutToShow();  // opening again does not add the items twice
  EXPECT_EQ(Texts(*sub), (QStringList{"Family", "Work"}));
  ActionNamed(*sub, "Work")->trigger();
  EXPECT_EQ(picked, 3);
}

TEST(MenuCmdList, IntersectDropsCommandsOfOtherItemsAndKeepsSharedOnes) {
  // Only the addresses of these two matter: they mark which item a command belongs to.
  const int ann = 1;
  const int bob = 2;
  std::string ran;
  MenuCmdList first;
  first.Add(SimpleMenuCmd(
      "View profile(&I)", [&] { ran += "ann-profile"; }, &ann));
  first.Add(SimpleMenuCmd(
      "Initiate a multiperson chat(&M)", [&] { ran += "ann-chat"; }, nullptr));
  first.Add(SimpleMenuCmd(
      "Rename(&R)", [] {}, nullptr));
  MenuCmdList second;
  second.Add(SimpleMenuCmd(
      "Initiate a multiperson chat(&M)", [&] { ran += "bob-chat"; }, nullptr));
  second.Add(SimpleMenuCmd(
      "View profile(&I)", [&] { ran += "bob-profile"; }, &bob));

  // View profile is in both lists but with different item pointers, and Rename is in the first
  // list only, so both go. The chat command has no item pointer and matches by its path, although
  // it stands at another place in the second list.
  first.Intersect(second);
  ASSERT_EQ(first.commands().size(), 1u);
  EXPECT_EQ(first.commands()[0]->path, MenuPath{"Initiate a multiperson chat(&M)"});
  EXPECT_EQ(second.commands().size(), 2u);
  first.commands()[0]->Invoke();
  EXPECT_EQ(ran, "ann-chat");  // the first item's command, unchanged
}

TEST(MenuCmdList, IntersectKeepsAsManyEqualCommandsAsTheOtherListOffers) {
  MenuCmdList first;
  first.Add(SimpleMenuCmd(
      "-", [] {}, nullptr));
  first.Add(SimpleMenuCmd(
      "-", [] {}, nullptr));
  MenuCmdList second;
  second.Add(SimpleMenuCmd(
      "-", [] {}, nullptr));
  // Each command of the other list can match only once: two separators against one leave one.
  first.Intersect(second);
  EXPECT_EQ(first.commands().size(), 1u);
}

TEST(IterateCallMenuCmd, ThreeSelectedItemsAskThePluralQuestionOnceAndRunEachAction) {
  FakePrompt prompt;
  std::vector<int> ran;
  // Builds the list of one selected item. The action holds the item number by value, because it
  // runs long after this call has returned.
  auto add_friend = [&](int item) {
    IterateCallMenuCmd cmd("Add friend(&A)", [&ran, item] { ran.push_back(item); });
    cmd.SetMultiConfirm("Add these people as friends?").SetConfirm(nullptr, "Add one?");
    MenuCmdList list;
    list.Add(cmd);
    return list;
  };
  MenuCmdList list = add_friend(1);
  // The command that stays takes over the matching commands of the other lists, so a single menu
  // entry later runs the actions of 1, 2 and 3 in that order.
  list.Intersect(add_friend(2));
  list.Intersect(add_friend(3));
  ASSERT_EQ(list.commands().size(), 1u);
  bool done = false;
  // Set on the command in the list, after the intersections, so it covers the whole chain.
  list.commands()[0]->whenDone = [&] { done = true; };

  QMenu menu;
  list.ShowMenu(menu);
  ASSERT_EQ(menu.actions().size(), 1);
  menu.actions()[0]->trigger();
  EXPECT_EQ(prompt.questions, std::vector<std::string>{"Add these people as friends?"});
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(done);

  // A copy of the list carries the whole chain.
  MenuCmdList copy = list;
  ran.clear();
  copy.commands()[0]->Invoke();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(IterateCallMenuCmd, AloneItAsksItsSingularQuestionAndADeclineRunsNothing) {
  FakePrompt prompt;
  prompt.answer = false;
  int runs = 0;
  bool done = false;
  IterateCallMenuCmd cmd("Add friend(&A)", [&] { ++runs; });
  cmd.SetMultiConfirm("Add these people as friends?").SetConfirm(nullptr, "Add Ann as a friend?");
  cmd.whenDone = [&] { done = true; };
  // Nothing was intersected into this command, so it asks the question of SetConfirm and not the
  // plural one.
  cmd.Invoke();
  EXPECT_EQ(prompt.questions, std::vector<std::string>{"Add Ann as a friend?"});
  EXPECT_EQ(runs, 0);
  EXPECT_FALSE(done);
}

TEST(SimpleMenuCmd, AnItemRemovedWhileItsQuestionIsOpenRunsNothing) {
  FakePrompt prompt;
  MenuCmdList list;
  int runs = 0;
  int done = 0;
  SimpleMenuCmd cmd(
      "Delete group(&D)", [&] { ++runs; }, nullptr);
  cmd.SetConfirm(nullptr, "Delete?");
  cmd.whenDone = [&] { ++done; };
  list.Add(cmd);
  // Marks the list's commands stale while the question is still open, as if the item vanished
  // before the user answered yes.
  prompt.during = [&] { list.MarkAll(); };

  // The command must come from the list, because MarkAll reaches the list's own commands and not
  // the local cmd.
  MenuCmd& listed = *list.commands()[0];
  listed.Invoke();
  EXPECT_EQ(prompt.questions.size(), 1u);
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(done, 0);             // Invoke looks at the stale flag again after the question
  EXPECT_TRUE(listed.Execute());  // a stale command still counts as run
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(done, 0);
}

TEST(SimpleMenuCmd, RunsWithoutAQuestionAndThenItsDoneCallback) {
  FakePrompt prompt;
  std::string order;
  SimpleMenuCmd cmd(
      "Add as friend", [&] { order += "run "; }, nullptr);
  cmd.whenDone = [&] { order += "done"; };
  cmd.Invoke();
  EXPECT_EQ(order, "run done");
  EXPECT_TRUE(prompt.questions.empty());
}

}  // namespace
}  // namespace appdata
