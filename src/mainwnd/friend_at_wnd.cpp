#include "mainwnd/friend_at_wnd.h"

#include "base/pinyin_search.h"
#include "config/user_config_manager.h"
#include "contacts/buddy_tree.h"
#include "contacts/contacts_client.h"
#include "mainwnd/main_wnd_client.h"
#include "skin/bind/skin_items.h"
#include "storage/buddy.h"
#include "storage/data_manager.h"
#include "ui/key_codes.h"
#include "ui/time_callback.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTextCursor>

#include <algorithm>

namespace jwtalk {

namespace {

constexpr int kUpdateTimer = 1;
constexpr int kTickTimer = 2;
constexpr int kParkedY = -1000;
constexpr int kParkedHeight = 50;

bool IsBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

}  // namespace

CFriendAtWnd::CFriendAtWnd(MainWndClient& client, StatusEditor& editor,
                           std::function<bool(int, Qt::KeyboardModifiers)> owner_key)
    : editor_(&editor), client_(client), owner_key_(std::move(owner_key)) {
  skin::SetSkin<ctrls::NcWindow>(&popup_, "at_search_window");
  // The popup never takes the focus: the editor keeps the caret while it is open and clicked.
  popup_.setWindowFlag(Qt::WindowDoesNotAcceptFocus);
  popup_.setAttribute(Qt::WA_ShowWithoutActivating);
  connect(&editor, &QPlainTextEdit::textChanged, this, [this] { UpdateLater(); });
  editor.WhenLeftUp = [this](QPoint, Qt::KeyboardModifiers) { UpdateLater(); };
  editor.WhenLostFocus = [this] { OnLostFocus(); };
  editor.WhenKey = [this](uint32_t key) { OnKey(key); };
  editor.WhenEnter = [this] { OnEnter(); };

  // The friend tree finds the chosen friend; friends it leaves out cannot be mentioned.
  tree_ = std::make_unique<contacts::BuddyTree>();
  tree_->hide();
  tree_->WhenFilter = [this](const Buddy* buddy, const std::string*) {
    return OnlineFilter(buddy);
  };
  contacts::ContactsClient* contacts = client_.GetContactsClient();
  if (contacts != nullptr) {
    tree_->SetClient(contacts);
    client_.RegisterBuddyTree(*tree_);
  }
  popup_.max_height = 425;
  popup_.SetClient(contacts);
  if (contacts != nullptr) {
    client_.RegisterBuddyTree(popup_.tree());
  }
  popup_.tree().WhenFilter = [this](const Buddy* buddy, const std::string*) {
    return MatchFilter(buddy);
  };
  popup_.tree().WhenBuddyChosen = [this](const Buddy& buddy) { InsertMention(buddy); };
  popup_.setGeometry(popup_.anchor().x(), kParkedY, contacts::AtBuddySearchWnd::kWidth,
                     kParkedHeight);
  ui::SetTimeCallback(
      this, -kTickMs, [this] { OnTimer(); }, kTickTimer);
}

CFriendAtWnd::~CFriendAtWnd() {
  ui::KillAllTimeCallbacks(this);
  if (editor_) {
    // The editor may outlive the control (its window deletes the control first).
    editor_->WhenLeftUp = nullptr;
    editor_->WhenLostFocus = nullptr;
    editor_->WhenKey = nullptr;
    editor_->WhenEnter = nullptr;
  }
  tree_->Detach();
  popup_.tree().Detach();
}

bool CFriendAtWnd::IsSelf(const Buddy* buddy) const {
  const DataManager* model = client_.GetDataManager();
  const Buddy* self = model != nullptr ? model->GetSelf() : nullptr;
  return buddy == nullptr || (self != nullptr && buddy->jid.BareEquals(self->jid));
}

CFriendAtWnd::AtWord CFriendAtWnd::GetAtWord() const {
  AtWord at;
  if (!editor_) {
    return at;
  }
  const QString text = editor_->toPlainText();
  const int caret = editor_->textCursor().position();
  const int b = recent_mode_ ? caret : caret - 1;
  at.start = b;
  int i = b;
  for (; i >= 0; --i) {
    if (i >= text.size()) {
      continue;  // the caret at the end: nothing stands there
    }
    if (text.at(i) == QLatin1Char('@')) {
      at.state = 1;
      break;
    }
    if (text.at(i) == QLatin1Char(' ')) {
      at.state = 2;
      return at;
    }
  }
  if (at.state != 1 || i == b) {
    return at;
  }
  at.start = i + 1;
  const qsizetype blank = text.indexOf(QLatin1Char(' '), i + 1);
  at.word = text.mid(at.start, blank < 0 ? -1 : blank - at.start);
  return at;
}

void CFriendAtWnd::UpdateLater() {
  ui::SetTimeCallback(
      this, kUpdateDelayMs, [this] { Update(); }, kUpdateTimer);
}

void CFriendAtWnd::OpenPopup() {
  if (!popup_.isVisible()) {
    popup_.show();
    popup_.raise();
  }
}

void CFriendAtWnd::ClosePopup() {
  if (popup_.isVisible()) {
    popup_.hide();
  }
}

void CFriendAtWnd::Update() {
  if (!editor_) {
    return;
  }
  if (WhenActivity) WhenActivity();
  ComputeAnchor();
  popup_.move(popup_.x(), kParkedY);  // the next tick places it
  recent_mode_ = false;
  const AtWord at = GetAtWord();
  // The filter reads the word before the caret, cut before a "(": taken once per refill.
  const int caret = editor_->textCursor().position();
  QString word = at.word.left(caret - at.start);
  const qsizetype bracket = word.indexOf(QLatin1Char('('));
  if (bracket >= 0) {
    word.truncate(bracket);
  }
  filter_word_ = word.toStdString();
  if (!IsBlank(at.word.toStdString())) {
    popup_.ShowNoResult(false);
    popup_.tree().SaveOpenedGroups();
    OpenPopup();
    editor_->setFocus();
    popup_.ClearRows();
    // Filled straight in the order the placement sorts it in (the popup is parked until then),
    // so that a keystroke sorts the matches once.
    popup_.tree().SetOrder(1);
    popup_.tree().ResetAll();
    if (popup_.tree().GetLineCount() <= 1) {
      popup_.tree().hide();
      popup_.ShowNoResult(true);
      popup_.setGeometry(popup_.anchor().x(), kParkedY, contacts::AtBuddySearchWnd::kWidth,
                         kParkedHeight);
    } else {
      popup_.tree().show();
      popup_.ShowNoResult(false);
    }
    popup_.tree().RestoreOpenedGroups();
    if (popup_.tree().GetCursor() < 0 && popup_.tree().GetLineCount() > 1) {
      popup_.tree().SetCursor(popup_.tree().GetLineNode(1));
    }
    return;
  }
  ClosePopup();
  if (at.state == 1) {
    OpenPopup();
    recent_mode_ = true;
    ShowRecent();
  }
}

void CFriendAtWnd::ShowRecent() {
  DataManager* model = client_.GetDataManager();
  if (model == nullptr) {
    return;
  }
  if (editor_) editor_->setFocus();
  popup_.FillRecent(model->GetRecentAtBuddyList());
  if (WhenActivity) WhenActivity();
  popup_.ResetHighlight();
}

bool CFriendAtWnd::MatchFilter(const Buddy* buddy) const {
  if (!editor_ || IsSelf(buddy)) {
    return false;
  }
  if (IsBlank(filter_word_)) {
    return false;
  }
  return jwbase::MatchNamePinyin(buddy->GetDisplayName(), filter_word_, false, 0);
}

bool CFriendAtWnd::OnlineFilter(const Buddy* buddy) const {
  if (IsSelf(buddy)) {
    return false;
  }
  return client_.GetUserConfig().GetBool("buddytree.show-offline") || buddy->GetShow() != 0;
}

void CFriendAtWnd::InsertMention(const Buddy& chosen) {
  if (!editor_) {
    return;
  }
  const Buddy* found = nullptr;
  const std::vector<int>& groups = tree_->GetChildren(0);
  for (auto group = groups.rbegin(); group != groups.rend() && found == nullptr; ++group) {
    const std::vector<int>& rows = tree_->GetChildren(*group);
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
      const contacts::BuddyItem* item = tree_->GetBuddyItem(*row);
      if (item != nullptr && item->GetBuddy()->jid.BareEquals(chosen.jid)) {
        found = item->GetBuddy();
        break;
      }
    }
  }
  if (found == nullptr) {
    return;
  }
  const std::string uid = chosen.jid.node();
  const QString mention = QString::fromStdString(chosen.GetDisplayName() + "(" + uid + ") ");
  // The typed word between the "@" and the caret gives way to the mention; the caret follows it.
  QTextCursor cursor = editor_->textCursor();
  const int caret = cursor.position();
  cursor.setPosition(std::clamp(GetAtWord().start, 0, caret));
  cursor.setPosition(caret, QTextCursor::KeepAnchor);
  cursor.insertText(mention);
  editor_->setTextCursor(cursor);
  if (DataManager* model = client_.GetDataManager()) {
    model->AddRecentAtBuddy(uid);
  }
  popup_.ClearRows();
  ClosePopup();
}

void CFriendAtWnd::OnKey(uint32_t key) {
  // The popup stands above the caret with the best row at the bottom: Up climbs to the rows
  // further down the list.
  if (key == ui::K_UP) {
    if (popup_.isVisible()) popup_.HighlightUp();
  } else if (key == ui::K_DOWN) {
    if (popup_.isVisible()) popup_.HighlightDown();
  } else if (key == ui::K_LEFT || key == ui::K_RIGHT) {
    UpdateLater();
  }
}

void CFriendAtWnd::OnEnter() {
  if (popup_.isVisible()) {
    popup_.ChooseHighlighted();
  } else if (owner_key_) {
    owner_key_(Qt::Key_Return, Qt::NoModifier);
  }
}

void CFriendAtWnd::OnLostFocus() { ClosePopup(); }

void CFriendAtWnd::LocateAt() {
  if (!editor_) {
    return;
  }
  const QString text = editor_->toPlainText();
  QTextCursor cursor = editor_->textCursor();
  int i = std::min(cursor.position(), static_cast<int>(text.size()) - 1);
  for (; i >= 0; --i) {
    if (text.at(i) == QLatin1Char(' ')) {
      return;
    }
    if (text.at(i) == QLatin1Char('@')) {
      break;
    }
  }
  if (i < 0) {
    return;
  }
  // Where the caret would stand in front of the "@" (with a selection, where it stands).
  if (!cursor.hasSelection()) {
    cursor.setPosition(i);
  }
  const QRect caret = editor_->cursorRect(cursor);
  at_position_ = editor_->viewport()->mapToGlobal(caret.topLeft());
}

QPoint CFriendAtWnd::ComputeAnchor() {
  const QPoint anchor(at_position_.x(), at_position_.y() + 15);
  popup_.SetAnchor(anchor.x(), anchor.y());
  return anchor;
}

void CFriendAtWnd::FitToScreen(QPoint& point, const QSize& size) const {
  const QScreen* screen = editor_ ? editor_->screen() : QGuiApplication::primaryScreen();
  const QRect area = screen != nullptr ? screen->geometry() : QRect(0, 0, 1024, 768);
  if (point.x() < area.left()) {
    point.setX(area.left());
  }
  if (point.x() + size.width() > area.right() + 1) {
    point.setX(area.right() + 1 - size.width());
  }
  point.setY(point.y() - size.height() - 13);  // the bottom edge 2 below the "@" line's top
}

void CFriendAtWnd::Place(bool park) {
  QPoint anchor = ComputeAnchor();
  if (park) {
    popup_.setGeometry(anchor.x(), kParkedY, contacts::AtBuddySearchWnd::kWidth, kParkedHeight);
    return;
  }
  FitToScreen(anchor, popup_.size());
  contacts::AtSearchTree& list = popup_.tree();
  list.SetOrder(1);
  if (popup_.isVisible()) {
    list.ScrollTo(list.GetTotalHeight());
    popup_.move(anchor);
  }
  popup_.Place(0);
  list.Sort(recent_mode_ ? 3 : 1);
}

void CFriendAtWnd::OnTimer() {
  // A closed popup is placed when it opens again (the update parks it until the next tick):
  // no need to sort its hidden list ten times a second meanwhile.
  if (closing_ || !popup_.isVisible()) {
    return;
  }
  LocateAt();
  Place(false);
}

}  // namespace jwtalk
