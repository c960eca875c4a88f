// The group-chat member list of the chat windows on a real chat session with a recording
// client: the order of the rows around the divider, their second lines, inks and marks, the
// menus by the user's rights and what their commands send, and the toggle.

#include "appdata/menu_cmd.h"
#include "base/service_settings.h"
#include "chat/buddy_item_muc.h"
#include "chat/chat_session.h"
#include "chat/chat_window.h"
#include "chat/chat_window_views.h"
#include "chat/conversation.h"
#include "chat/muc_list_splitter.h"
#include "chat_test_env.h"
#include "contacts/contact_prompts.h"
#include "contacts/contacts_client.h"
#include "storage/buddy.h"
#include "storage/chat_domains.h"
#include "support/qt_widget_app.h"
#include "talk/muc_records.h"
#include "talk/talk_message_id.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace jwtalk {
namespace {

using Lines = std::vector<std::string>;

// Checks the member list by changing a Conversation's members and then reading the rows of its
// ChatWindow as text. Calls to SetMember and SetMemberAffiliation on the room pass through to the
// open window, so a test needs no refresh between a change and Rows. Menus are read with MenuOf
// and used with Run, and the fake client records what the commands post, open or ask of the
// contacts. The fixture's OpenRoom must come first, because Join and the tests work on the room_
// it sets.
std::string Bare(const std::string& uid) { return uid + "@" + ChatServerDomain(); }

// The user's friends, all online.
const std::pair<const char*, const char*> kFriends[] = {
    {"1002", "Alice"}, {"1003", "张三丰"}, {"1004", "Bob"}, {"1005", "Carl"}, {"1006", "Dan"},
    {"1007", "Eve"},   {"1008", "Fay"},    {"1009", "Gus"}, {"1010", "Hal"},  {"1011", "Zoe"}};

// Keeps one client, one session and one room per test, so member states and recorded messages do
// not carry over from one test to the next.
class MemberListTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing_support::EnsureWidgetApp(); }
  void SetUp() override {
    client_.data->GetSelf()->name = "Me";
    for (const auto& [uid, name] : kFriends) {
      // AddFriend returns the buddy, which SetOnline then needs. It runs before the session is
      // built, so the session starts with everyone online.
      client_.SetOnline(client_.AddFriend(Bare(uid), name));
    }
    session_ = std::make_unique<ChatSession>(client_, views_);
    views_.Attach(session_.get());
  }
  // The session was built on client_ and views_, so it is destroyed while both still exist.
  void TearDown() override { session_.reset(); }

  ChatWindow& OpenRoom(int group_type = kStartedRoom) {
    // The resource part is the user's nick in the room, made of a name, a colon and the uid.
    // Messages from others use the same form, as in "/Alice:1002".
    const net::Jid room("g1@group." + ChatServerDomain() + "/Me:1001");
    room_ = session_->CreateConversation(Conversation::kGroupChat, room);
    // Set before the window is made, so the window finds the room's kind in place from the start.
    room_->group_type = group_type;
    auto* w = dynamic_cast<ChatWindow*>(session_->EnsureWindow(*room_));
    w->ShowWindow(true);
    return *w;
  }
  // A room the user owns, with an administrator (1002), a member (1003) and a stranger (1099).
  ChatWindow& OpenRoomWithPeople() {
    // Affiliation 1 shows as the owner and 2 as an administrator; Join leaves it at 0 for 1003.
    // The stranger is not in kFriends, which is what brings "Add friend" into his menu.
    ChatWindow& w = OpenRoom();
    Join("self", 1);
    Join("1002", 2);
    Join("1003");
    room_->SetMember("1099@" + ChatServerDomain(), kMemberPresent, "Stranger:1099", "");
    return w;
  }
  [[nodiscard]] std::string Self() const { return client_.data->GetSelf()->jid.BareJid().Str(); }
  // The rows in display order: "name | second line | ink", or "divider".
  static Lines Rows(ChatWindow& w) {
    Lines rows;
    contacts::ItemTree& list = w.member_list();
    // Node 0 is the root, so its children are the rows from top to bottom.
    for (const int node : list.GetChildren(0)) {
      // A row that is not a BuddyItemMuc is taken for the divider. The divider has no texts of its
      // own to read, so it becomes a plain word.
      const auto* row = dynamic_cast<const BuddyItemMuc*>(list.GetItem(node));
      rows.push_back(row == nullptr ? "divider"
                                    : row->GetText() + " | " + row->GetSubText() + " | " +
                                          row->GetSubInk().name().toStdString());
    }
    return rows;
  }
  BuddyItemMuc* Row(ChatWindow& w, const std::string& uid) {
    // The window looks members up by buddy, so the uid is first turned into one. The result is
    // null when the person has no row, as after "Delete"; MenuOf and Run need a row that exists.
    return w.FindMember(client_.data->FindBuddy(net::Jid(uid == "self" ? Self() : Bare(uid))));
  }
  // The texts of a row's menu.
  Lines MenuOf(ChatWindow& w, const std::string& uid) {
    appdata::MenuCmdList list;
    Row(w, uid)->GetMenu(list);
    Lines texts;
    for (const auto& command : list.commands()) {
      // The last part of a command's path is the item's own text, with its "(&K)" mark still in
      // it, so the tests compare and pick with that mark.
      texts.push_back(command->GetPath().back());
    }
    return texts;
  }
  // Runs the command of a row's menu (or of the menu of several rows) with that text.
  static bool Run(const std::vector<BuddyItemMuc*>& rows, const std::string& text) {
    // Needs at least one row, since the first menu is the start for the others.
    appdata::MenuCmdList list;
    rows.front()->GetMenu(list);
    // Each further menu cuts the list down to the commands it shares, so the command invoked acts
    // for all the selected rows at once.
    for (size_t i = 1; i < rows.size(); ++i) {
      appdata::MenuCmdList other;
      rows[i]->GetMenu(other);
      list.Intersect(other);
    }
    for (const auto& command : list.commands()) {
      // Runs the first exact match and stops. False means that the text is not in the menu, which
      // one test uses to show that a command is not offered.
      if (command->GetPath().back() == text) {
        command->Invoke();
        return true;
      }
    }
    return false;
  }
  void Join(const std::string& uid, int affiliation = 0) {
    const std::string jid = uid == "self" ? Self() : Bare(uid);
    // The nick, such as "n1002", differs from the buddy's name on purpose of telling them apart: a
    // row reading "Alice" got its name from the buddy. The affiliation is set second, on a member
    // who is already there.
    room_->SetMember(jid, kMemberPresent, "n" + uid, "");
    room_->SetMemberAffiliation(jid, affiliation);
  }

  chat_test::FakeClient client_;
  ChatWindowViews views_;
  std::unique_ptr<ChatSession> session_;
  Conversation* room_ = nullptr;
};

TEST_F(MemberListTest, OwnRowFirstThenByStateAndByNameWithTheDividerBetweenInAndOut) {
  ChatWindow& w = OpenRoom();
  EXPECT_EQ(Rows(w), Lines{"divider"}) << "an empty room shows its divider";
  // People are added out of their expected order, so the result below comes from sorting and not
  // from the order of arrival.
  Join("self", 1);
  Join("1011");
  Join("1003");
  Join("1002", 2);
  Join("1006", 4);
  room_->SetMember(Bare("1004"), kMemberInvited, "", "");
  room_->SetMember(Bare("1005"), kMemberRemoved, "", "");
  room_->SetMember(Bare("1006"), kMemberLeft, "n1006", "");
  // A state number without a text here: the row goes below the divider, with an empty second line
  // and the plain grey ink.
  room_->SetMember(Bare("1007"), 7, "", "");
  room_->SetMember(Bare("1010"), kMemberNoGroupChat, "", "");
  room_->SetMember(Bare("1009"), kMemberWebOnly, "", "");
  room_->SetMember(Bare("1008"), kMemberOffline, "", "");
  // Written to the buddy after Zoe's row exists and without telling the window. It still shows, so
  // the second line is read from the buddy when asked for.
  client_.data->FindBuddy(net::Jid(Bare("1011")))->status = "Out hiking";
  // Above the divider come the user, those present, then the invitee, which is why Bob stands
  // after 张三丰. Below it the six rows run by name from Carl to Hal, whatever their states.
  EXPECT_EQ(Rows(w), (Lines{
                         "Me(群主) |  | #808080",
                         "Alice(群管理员) |  | #808080",
                         "Zoe | Out hiking | #808080",
                         "张三丰 |  | #808080",
                         "Bob | 已经邀请，等待加入 | #008000",
                         "divider",
                         "Carl | 被发起人移出 | #800000",
                         "Dan | 已退出多人聊天 | #800000",
                         "Eve |  | #808080",
                         "Fay | 离线 | #800000",
                         "Gus | 网页在线，无法加入 | #800000",
                         "Hal | 客户端版本不支持 | #800000",
                     }));

  // The window's own fill gives the same list again, once each.
  w.ClearMembers();
  EXPECT_EQ(Rows(w), Lines{"divider"}) << "the divider stays";
  w.SetupMemberList();
  // Five rows above the divider, six below it and the divider itself make 12, so nobody was added
  // twice; the divider is at index 5.
  EXPECT_EQ(Rows(w).size(), 12u);
  EXPECT_EQ(Rows(w)[0], "Me(群主) |  | #808080");
  EXPECT_EQ(Rows(w)[5], "divider");
}

TEST_F(MemberListTest, TypingShowsInNavyAndAStateChangeMovesTheRowAndDropsTheText) {
  ChatWindow& w = OpenRoom();
  Join("self");
  Join("1002");
  room_->SetMember(Bare("1004"), kMemberInvited, "", "");
  // An empty body with state 1 is a typing notice. The uid after the colon in the sender's nick
  // leads to Alice's row.
  Message typing =
      chat_test::Incoming(room_->GetJidText() + "/Alice:1002", "", Message::kGroupChat);
  typing.state = 1;
  w.ShowMessage(typing);
  EXPECT_EQ(Rows(w)[1], "Alice | Is typing ... | #000080");
  // Leaving moves the row from above the divider to below it and puts the state's own text in
  // place of the typing text.
  room_->SetMember(Bare("1002"), kMemberLeft, "n1002", "");
  EXPECT_EQ(Rows(w), (Lines{"Me |  | #808080", "Bob | 已经邀请，等待加入 | #008000", "divider",
                            "Alice | 已退出多人聊天 | #800000"}));
  // Coming back must not revive the old text: it was dropped by the change of state, not just
  // covered.
  Join("1002");
  EXPECT_EQ(Rows(w)[1], "Alice |  | #808080") << "the typing text went with state 1";

  // An invitee who cannot come leaves the members in the room.
  room_->SetMember(Bare("1004"), kMemberOffline, "", "");
  // Alice is below the divider only if she left, and she has just come back, so Bob is alone there
  // and is the last row.
  EXPECT_EQ(Rows(w).back(), "Bob | 离线 | #800000");

  // Chat states of the user and of people without a row change nothing.
  EXPECT_EQ(w.SetMemberChatState(Self(), "Is typing ..."), 0);
  EXPECT_EQ(Rows(w)[0], "Me |  | #808080");
  // The result tells the two cases apart: 0 for the user, whose row stays as it was, and -1 for
  // 1009, who is a friend but has no row in this room.
  EXPECT_EQ(w.SetMemberChatState(Bare("1009"), "Is typing ..."), -1);
}

TEST_F(MemberListTest, MenusOfferWhatTheUsersRightsAllow) {
  ChatWindow& w = OpenRoomWithPeople();
  room_->SetMember(Bare("1004"), kMemberInvited, "", "");
  const Lines chat_and_page{"Send instant messages(&S)", "View my profile page(&P)"};
  // Puts the two common items first and the extra ones after them, so the comparison also fixes
  // the order of the menu.
  const auto with = [&](Lines more) {
    Lines all = chat_and_page;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  // The rights are flags of the room, while what a row offers also depends on the person it shows.
  // So 1002, an administrator, gets "Cancel" where 1003 gets "Set".
  const struct {
    const char* who;
    bool owner, admin, disabled;
    const char* uid;
    Lines items;
  } cases[] = {
      {"owner on an administrator", true, false, false, "1002",
       with({"Cancel administrator(&M)", "Move out friend(&K)"})},
      {"owner on a member", true, false, false, "1003",
       with({"Set administrator(&M)", "Move out friend(&K)"})},
      {"owner on the user", true, false, false, "self", {"View my profile page(&P)"}},
      {"administrator on the owner", false, true, false, "1002", with({"Move out friend(&K)"})},
      {"member on anyone", false, false, false, "1002", chat_and_page},
      {"member on a stranger", false, false, false, "1099", with({"Add friend(&A)"})},
      {"owner of a room gone", true, false, true, "1003", chat_and_page},
      {"owner on an invitee", true, false, false, "1004", with({"Invite agian(&D)", "Delete(&D)"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.who);
    // All three flags are written on each pass, so no case inherits a right from the one before.
    // The menu is built when asked for, so the open window needs no notice.
    room_->owner = c.owner;
    room_->admin = c.admin;
    room_->disabled = c.disabled;
    EXPECT_EQ(MenuOf(w, c.uid), c.items);
  }
  // In a saved room an invitee is moved out like anyone else.
  room_->owner = true;
  room_->disabled = false;
  // Only the kind of the room changes here, and Bob is still invited. "Invite agian" and "Delete"
  // give way to the ordinary "Move out friend".
  room_->group_type = kSavedRoom;
  EXPECT_EQ(MenuOf(w, "1004"), with({"Move out friend(&K)"}));
}

TEST_F(MemberListTest, MenuCommandsGoThroughTheSessionAndTheContactCommands) {
  ChatWindow& w = OpenRoomWithPeople();
  room_->owner = true;
  // Returns all the requests recorded so far, not just the latest, so one comparison after several
  // commands also checks their order.
  const auto affiliations = [&] {
    Lines sent;
    for (const MucManagerInfo& m : client_.Posted<MucManagerInfo>(MSG_MUC_SET_AFFILIATION)) {
      EXPECT_EQ(m.room, room_->GetJidText());
      sent.push_back(m.jid + " " + std::to_string(m.affiliation));
    }
    return sent;
  };
  ASSERT_TRUE(Run({Row(w, "1002")}, "Cancel administrator(&M)"));
  ASSERT_TRUE(Run({Row(w, "1003")}, "Set administrator(&M)"));
  // One pick for two selected rows moves both out.
  ASSERT_TRUE(Run({Row(w, "1002"), Row(w, "1003")}, "Move out friend(&K)"));
  // Cancelling an administrator sends 3, setting one sends 2 and moving out sends 0. The client
  // only records, so both rows keep their places and can be used again below.
  EXPECT_EQ(affiliations(), (Lines{Bare("1002") + " 3", Bare("1003") + " 2", Bare("1002") + " 0",
                                   Bare("1003") + " 0"}));
  EXPECT_FALSE(Run({Row(w, "1002"), Row(w, "1003")}, "Set administrator(&M)"))
      << "a role change is for one member at a time";

  ASSERT_TRUE(Run({Row(w, "1002"), Row(w, "1003")}, "Send instant messages(&S)"));
  EXPECT_EQ(client_.contacts.chats, (Lines{Bare("1002"), Bare("1003")}));
  ASSERT_TRUE(Run({Row(w, "1003")}, "View my profile page(&P)"));
  // The profile page is the service's web root followed by the bare uid, without the chat domain.
  EXPECT_EQ(client_.opened, Lines{jwbase::GetServiceSettings().web_root + "1003"});

  // Adding a stranger asks first and tells the user afterwards.
  Lines asked;
  Lines told;
  // The prompt notes the question and answers yes, so the command goes on without a dialog that
  // would wait for a person.
  appdata::SetMenuCmdPrompt([&](QWidget*, const std::string& question) {
    asked.push_back(question);
    return true;
  });
  contacts::SetContactPrompts(nullptr,
                              [&](QWidget*, const std::string& text) { told.push_back(text); });
  // The result is kept and checked only after both prompts are removed. They hold references to
  // asked and told, and an assertion that returned early would leave them set with those variables
  // gone.
  const bool added = Run({Row(w, "1099")}, "Add friend(&A)");
  appdata::SetMenuCmdPrompt(nullptr);
  contacts::SetContactPrompts(nullptr, nullptr);
  ASSERT_TRUE(added);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("add as a friend?"), std::string::npos);
  // Asserted before the entry is read. Its first part is the kind of request and its second the
  // contact it is for.
  ASSERT_EQ(client_.contacts.rosters.size(), 1u);
  EXPECT_EQ(client_.contacts.rosters[0].first, contacts::kRosterAskMessage);
  EXPECT_EQ(client_.contacts.rosters[0].second.jid, "1099@" + ChatServerDomain());
  EXPECT_EQ(told, Lines{"Friend request was sent. You will be friends if he/she accpets."});
}

TEST_F(MemberListTest, InARoomTheUserStartedAnInviteeCanBeInvitedAgainOrDeleted) {
  ChatWindow& w = OpenRoom(kStartedRoom);
  Join("self", 1);
  room_->SetMember(Bare("1004"), kMemberInvited, "", "");
  ASSERT_TRUE(Run({Row(w, "1004")}, "Invite agian(&D)"));
  // Posted picks messages by their kind, so only invitations are counted here.
  const auto invites = client_.Posted<MucInviteRequest>(MSG_MUC_SEND_INVITE);
  ASSERT_EQ(invites.size(), 1u);
  EXPECT_EQ(invites[0].invitee, Bare("1004"));
  EXPECT_EQ(invites[0].room, room_->GetJidText());

  ASSERT_TRUE(Run({Row(w, "1004")}, "Delete(&D)"));
  // "Delete" takes the row out at once, with no answer from the server needed, and leaves the
  // divider in its place.
  EXPECT_EQ(Row(w, "1004"), nullptr);
  EXPECT_EQ(Rows(w), (Lines{"Me(群主) |  | #808080", "divider"}));
  // The row comes back with the member's next state.
  room_->SetMember(Bare("1004"), kMemberPresent, "n1004", "");
  EXPECT_NE(Row(w, "1004"), nullptr);
}

TEST_F(MemberListTest, TheToggleHidesTheListAndBringsItBackAtItsWidthAtLeast150) {
  ChatWindow& w = OpenRoom();
  w.resize(600, 500);
  // Lets the layout finish at the new size, since the widths set below are measured against it.
  QApplication::processEvents();
  contacts::ItemTree& list = w.member_list();
  const struct { int width, back; } cases[] = {{220, 220}, {130, 150}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    auto* splitter = qobject_cast<QSplitter*>(list.parentWidget());
    ASSERT_NE(splitter, nullptr);
    // The three panes share 600 pixels: for 220 they get 380, 220 and 0. The assertion that
    // follows makes sure the splitter took the width before it is used as the start.
    splitter->setSizes({600 - c.width, c.width, 0});
    ASSERT_EQ(list.width(), c.width);
    w.ToggleMemberList();
    // isHidden tells whether the list itself was hidden, not whether it can be seen on the screen.
    EXPECT_TRUE(list.isHidden());
    EXPECT_EQ(w.member_toggle().objectName(), "chat_muc_list_toggle_toshow");
    EXPECT_EQ(w.member_toggle().toolTip().toStdString(), "Display the list of participants");
    w.ToggleMemberList();
    EXPECT_FALSE(list.isHidden());
    // A list of 220 comes back at 220, while one of 130 is widened to the minimum of 150. The list
    // is shown again at the end of a pass, so the next case starts from the same state.
    EXPECT_EQ(list.width(), c.back);
    EXPECT_EQ(w.member_toggle().objectName(), "chat_muc_list_toggle");
    EXPECT_EQ(w.member_toggle().toolTip().toStdString(), "Hide the list of participants");
  }
}

}  // namespace
}  // namespace jwtalk
