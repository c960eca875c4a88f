/*
 * Builds and runs the window of one conversation: header, history, input, member list or side
 * history, send controls, hot keys and caption flashing. The constructor wires the controls,
 * applies the settings and ends in SetupOneToOne or SetupGroupChat; SwitchToGroupLayout runs the
 * group setup later on a live window. A ConfigWatch sends setting changes back through the same
 * Apply methods the constructor uses. Keys reach HotKey from the input's event filter or from
 * keyPressEvent. Closing takes two steps: Close asks, leaves the room where needed and queues
 * CloseConversation, and OnClosing does the last work before the session deletes the window.
 */
#include "chat/chat_window.h"

#include "appdata/presence_icons.h"
#include "appdata/translation_catalogue.h"
#include "chat/buddy_item_muc.h"
#include "chat/chat_dock_window.h"
#include "chat/chat_session.h"
#include "chat/config_watch.h"
#include "chat/conversation.h"
#include "chat/emotion_window.h"
#include "chat/face_handle.h"
#include "config/stat_config.h"
#include "config/user_config_manager.h"
#include "ctrls/popup_menu.h"
#include "ctrls/prompt.h"
#include "ctrls/skin_binder.h"
#include "skin/bind/skin_items.h"
#include "storage/buddy.h"
#include "storage/data_manager.h"
#include "ui/time_callback.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace jwtalk {
namespace {

// Time callback ids of the window.
enum TimerId : int { kFlashTimer = 1 };

// The header and the bottom row are taken off the window's height before the splitter gets the
// rest: a window 572 high leaves it 572 - 47 - 45 = 480.
constexpr int kHeaderHeight = 47;
constexpr int kBottomRow = 45;
constexpr int kInputHeight = 120;
constexpr char kCloseWithTransfer[] =
    "[+75 [+75 If you close the window, the file transfer will be aborted.&]Whether to close the "
    "window?]";
// The whole text, markup included, is the key that Tr looks up, so a change here needs the same
// change in the translations.
constexpr char kCloseRoom[] =
    "[+75 [+75 [+75 Do not close window,when chat is not over.&](Close window automatically "
    "empty the list of participants)&]OK to close the window?]";

QString Tr(const char* key) { return QString::fromStdString(appdata::Translate(key)); }

// The store prefixes "stat." itself.
void AddUseTime(const QString& key, uint32_t ms) {
  // Cuts off the five characters of the prefix: "stat.100185" is added as "100185".
  jwbase::StatConfig().Add(key.mid(5).toStdString(), ms);
}

}  // namespace

// A third of the work area's width, at most 520, and a height of 1.1 times that: a work area 1920
// wide gives 520 x 572, one 1200 wide gives 400 x 440.
QSize ChatWindow::PreferredSizeFor(const QSize& work_area) {
  const int width = std::min(work_area.width() / 3, 520);
  return {width, static_cast<int>(width * 1.1)};
}

// The session, the conversation and the manager are held by reference and must outlive the window.
ChatWindow::ChatWindow(ChatSession& session, Conversation& conversation, ChatWndManager& manager)
    : session_(session),
      conversation_(conversation),
      manager_(manager),
      header_(this),
      format_bar_(session.client().GetUserConfig()),
      side_history_(&session.client().GetDataManager(), conversation.GetJidText()),
      disable_panel_(&input_container_) {
  header_.setObjectName("chat_header");
  // PlaceControls stretches the header over the whole window, so these children, the splitter and
  // the send row among them, are placed in window coordinates.
  for (QWidget* w : std::initializer_list<QWidget*>{&portrait_, &presence_, &name_, &topic_,
                                                    &status_line_, &side_splitter_, &status_bar_,
                                                    &send_, &send_key_, &member_toggle_}) {
    w->setParent(&header_);
  }
  portrait_.setAlignment(Qt::AlignCenter);
  // Display names come from other people: as plain text, markup in a name is shown and not
  // interpreted.
  name_.setTextFormat(Qt::PlainText);
  name_.setCursor(Qt::PointingHandCursor);
  QFont name_font = name_.font();
  name_font.setBold(true);
  name_.setFont(name_font);
  topic_.setFrame(false);
  topic_.SetPlaceholder(QString::fromStdString(kTopicPlaceholder));
  status_line_.SetReadOnly(true);
  topic_.setMaxLength(256);

  input_splitter_.setOrientation(Qt::Vertical);
  // Outside in: the skin's history frame, the history tool bar (one-to-one windows), the
  // margins.
  ApplySkinFrames();
  ctrls::AddFrame(history_, tiny_bar_);
  ctrls::AddFrame(history_, history_frame_);
  tiny_bar_.history_button().WhenAction = [this] { ToggleSideHistory(); };
  input_splitter_.addWidget(&history_);
  auto* input_layout = new QVBoxLayout(&input_container_);
  input_layout->setContentsMargins(0, 0, 0, 0);
  input_layout->setSpacing(0);
  skin::ApplySkin<ctrls::ToolBar>(&format_bar_, "chat_smallbar");
  skin::ApplySkin<QWidget>(&format_bar_.faces(), "chat_fontface");
  skin::ApplySkin<QWidget>(&format_bar_.sizes(), "chat_fontsize");
  input_layout->addWidget(&format_bar_);
  auto* panel_layout = new QVBoxLayout(&input_panel_);
  panel_layout->setContentsMargins(2, 6, 1, 7);
  panel_layout->addWidget(&input_);
  input_layout->addWidget(&input_panel_);
  input_splitter_.addWidget(&input_container_);
  // Together with the minimum heights below, this keeps the user from dragging the history or the
  // editor shut.
  input_splitter_.setChildrenCollapsible(false);
  input_splitter_.setStretchFactor(0, 1);
  input_splitter_.setStretchFactor(1, 0);
  history_.setMinimumHeight(120);
  input_.setMinimumHeight(60);
  side_splitter_.addWidget(&input_splitter_);
  side_splitter_.addWidget(&members_);
  side_splitter_.addWidget(&side_history_);
  side_splitter_.setChildrenCollapsible(false);
  side_splitter_.setStretchFactor(0, 1);
  side_splitter_.setStretchFactor(1, 0);
  side_splitter_.setStretchFactor(2, 0);
  members_.setMinimumWidth(120);
  side_history_.setMinimumWidth(120);
  side_history_.hide();

  input_.SetMargins(2);
  ApplyFont();

  // The time the user is active in the window and in its editor counts under the statistics.
  stat_name = QStringLiteral("100185");
  WhenStat = AddUseTime;
  input_.stat_name = QStringLiteral("100186");
  input_.WhenStat = AddUseTime;

  send_.setText(Tr("Send"));
  send_.setToolTip(Tr("Send message"));
  // The editor starts empty, so the send button starts disabled.
  OnInputChanged(false);
  send_.WhenAction = [this] { Send(); };
  send_key_.setText(QString(QChar(0x25BE)));
  send_key_.setToolTip(Tr("Send key"));
  face_.setText(QString(QChar(0x263A)));
  face_.setToolTip(Tr("Emoticons"));
  status_bar_.setTextFormat(Qt::PlainText);
  // The disable panel covers the input while the conversation cannot be used.
  disable_panel_.hide();

  input_.WhenContentChange = [this](bool has_text) { OnInputChanged(has_text); };
  // The filter sees keys before the editor does, which the modified hot keys, the typing notices
  // and file drags depend on.
  input_.installEventFilter(this);
  // Presses on the views end a topic edit first (see EndTopicEditFor).
  history_.viewport()->installEventFilter(this);
  members_.viewport()->installEventFilter(this);
  ApplyFaceSetting();
  // A key pressed in the history view moves the focus to the input, where typing goes on.
  history_.WhenKey = [this](int& /*key*/) { input_.setFocus(); };
  topic_.WhenCommit = [this](const std::string& text) { OnTopicCommitted(text); };
  ApplySendKeyMode();
  send_key_.WhenAction = [this] { ShowSendKeyMenu(); };
  member_toggle_.setObjectName("chat_muc_list_toggle");
  member_toggle_.setText(QString(QChar(0x25B8)));
  member_toggle_.setToolTip(Tr("Hide the list of participants"));
  member_toggle_.WhenAction = [this] { ToggleMemberList(); };
  member_toggle_.hide();
  face_.setObjectName("face_btn");
  ctrls::ApplyButtonSkin(face_, "face_btn");
  // The emoticon button rides at the format bar's right end, wherever the splitter puts it.
  face_.setParent(&format_bar_);
  face_.show();
  // The bar's resize events place the emoticon button, which no layout manages.
  format_bar_.installEventFilter(this);
  face_.WhenAction = [this] { OpenEmoticonWindow(); };
  // This connection lasts until OnClosing calls disconnect_all.
  session_.client().GetDataManager().SignalBuddyChanged.connect(this, &ChatWindow::OnBuddyUpdated);
  setAcceptDrops(true);
  // The callback captures this window, which owns the watch, so the watch must not be handed to
  // anything that lives longer.
  config_watch_ = std::make_unique<ConfigWatch>(
      [this](const std::string& key, const std::string& value) { OnConfigChanged(key, value); });

  resize(520, 572);
  setMinimumSize(502, 472);
  if (conversation_.IsGroup()) {
    // These room types ask for their member list, so that absent members get rows too. Once
    // MarkRoomMembers has received it, a window opened later does not ask again.
    if ((conversation_.group_type == kCountedRoom || conversation_.group_type == kSavedRoom) &&
        !conversation_.member_list_received) {
      session_.QueryRoomMembers(conversation_.GetJidText());
    }
    SetupGroupChat();
  } else {
    SetupOneToOne();
  }
}

ChatWindow::~ChatWindow() {
  // The dock keeps plain pointers to its chats and would be left with one to a deleted window.
  if (dock_ != nullptr) {
    dock_->RemoveChat(this, true);
  }
}

void ChatWindow::ApplySendKeyMode() {
  // With "simple send" Enter sends and Ctrl+Enter breaks the line; else the other way round.
  const bool simple = session_.client().GetUserConfig().GetBool("chat.simple-send");
  // HotKey sends on Enter as well as on Ctrl+Enter; this flag decides which of the two the editor
  // keeps for its line break and which one gets as far as HotKey.
  input_.enterBreaksLine = !simple;
  const char* send_key_skin = simple ? "chat_sendkey0" : "chat_sendkey1";
  send_key_.setObjectName(send_key_skin);
  ctrls::ApplyButtonSkin(send_key_, send_key_skin);
}

// Runs at construction and whenever the setting changes, so it has to remove the handler as well
// as install it.
void ChatWindow::ApplyFaceSetting() {
  if (session_.client().GetUserConfig().GetBool("chat.no-face")) {
    input_.WhenLinesChanged = nullptr;
    return;
  }
  input_.WhenLinesChanged = [this](ChatEdit& editor, int line, int count) {
    session_.GetFaceManager().OnEditorLines(editor, line, count);
  };
}

void ChatWindow::ApplyFont() {
  const ChatFormat& font = session_.GetFontFormat();
  format_bar_.Show(font);
  input_.SetFont(CharFormatOf(font).font());
  input_.SetColor(ui::TextCtrl::INK_NORMAL, CharFormatOf(font).foreground().color());
  // The new font changes the text's measurements, so the lines are laid out again before the
  // repaint.
  input_.Relayout();
  input_.update();
}

void ChatWindow::OnConfigChanged(const std::string& key, const std::string& /*value*/) {
  UserConfigManager& config = session_.client().GetUserConfig();
  // The font format is spread over keys with a common prefix, so a change to one of them reads the
  // whole format again. The other settings are compared by their full key.
  if (key.find(kFontFormat.prefix) != std::string::npos) {
    // The session keeps the font format once read: read it again first.
    session_.ReloadFontFormat();
    ApplyFont();
  } else if (key == config.MakeKey("chat.simple-send")) {
    ApplySendKeyMode();
  } else if (key == config.MakeKey("chat.no-face")) {
    ApplyFaceSetting();
  }
}

// Only writes the setting; the window takes the new mode when the change comes back through
// OnConfigChanged, as do other open windows.
void ChatWindow::ShowSendKeyMenu() {
  UserConfigManager& config = session_.client().GetUserConfig();
  const bool simple = config.GetBool("chat.simple-send");
  QAction* ctrl_enter = nullptr;
  QAction* enter = nullptr;
  QAction* chosen = ctrls::ExecPopupMenu(*this, QCursor::pos(), [&](QMenu& menu) {
    ctrl_enter = menu.addAction(Tr("Press Ctrl + Enter to send message(&C)"));
    ctrl_enter->setCheckable(true);
    ctrl_enter->setChecked(!simple);
    enter = menu.addAction(Tr("Press Enter to send the message(&E)"));
    enter->setCheckable(true);
    enter->setChecked(simple);
  });
  // A menu closed without a choice returns null, which matches neither action, and the setting
  // stays.
  if (chosen == ctrl_enter) {
    config.SetUserString("chat.simple-send", "0");
  } else if (chosen == enter) {
    config.SetUserString("chat.simple-send", "1");
  }
}

void ChatWindow::SetupOneToOne() {
  UpdatePeerHeader();
  members_.hide();
  side_history_.SetSession(&session_);
  topic_.hide();
  ShowHistoryAtOpen();
  ShowOpeningRemarks();
  input_.setFocus();
}

// Also runs on a window that was set up for one peer, so it hides or removes the one-to-one parts:
// portrait, presence, status line, side history and history tool bar.
void ChatWindow::SetupGroupChat() {
  UpdatePeerHeader();
  portrait_.hide();
  presence_.hide();
  status_line_.hide();
  ShowTopic();
  topic_.show();
  // The side splitter holds the member list; the stored history is one-to-one only.
  side_history_.hide();
  ctrls::RemoveFrame(history_, tiny_bar_);
  members_.show();
  member_toggle_.show();
  // Makes PlaceControls divide the panes once more, now that the member list needs its width.
  panes_sized_ = false;
  DataManager& data = session_.client().GetDataManager();
  // Disconnecting first keeps a second run from connecting the signal twice.
  data.SignalBuddyGroupChanged.disconnect(this);
  data.SignalBuddyGroupChanged.connect(this, &ChatWindow::OnBuddyChanged);
  ShowHistoryAtOpen();
  input_.setFocus();
  PlaceControls();
}

void ChatWindow::SwitchToGroupLayout() { SetupGroupChat(); }

std::string ChatWindow::GetCaption() const { return name_.text().toStdString(); }

void ChatWindow::UpdatePeerHeader() {
  if (conversation_.IsGroup()) {
    UpdateCaption({});
    SetupMemberList();
    return;
  }
  SetupMemberList();
  DataManager& data = session_.client().GetDataManager();
  const Buddy* buddy = data.GetOrCreateBuddy(conversation_.jid.BareJid());
  // Without a buddy the header stays as it was.
  if (buddy == nullptr) {
    return;
  }
  const QString display = QString::fromStdString(buddy->GetDisplayName());
  name_.setText(display);
  name_.setToolTip(display);
  portrait_.setToolTip(Tr("View") + display + Tr("'s main page"));
  // The first letter of the name stands in for a portrait.
  portrait_.setText(display.left(1));
  presence_.setPixmap(
      QPixmap::fromImage(appdata::GetPresenceIconName(buddy->GetShow(), buddy->GetClientKind())));
  // The line has room for one row, so line breaks become spaces. The rich status, when there is
  // one, is shown instead, and the status with its breaks is passed along as well.
  std::string one_line = buddy->status;
  std::replace(one_line.begin(), one_line.end(), '\n', ' ');
  status_line_.SetText(buddy->status, !buddy->richstatus.empty() ? buddy->richstatus : one_line);
  // Comes after the name is set, because GetCaption reads it from the label.
  if (dock_ != nullptr) {
    dock_->OnCaptionChanged(this);
  }
}

std::string ChatWindow::MemberName(const std::string& jid) const {
  return session_.DisplayName(net::Jid(jid));
}

void ChatWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceControls();
}

void ChatWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  PlaceControls();
}

void ChatWindow::ApplySkinFrames() {
  skin::ApplySkin<QWidget>(&history_, "chat_history_frame");
  skin::ApplySkin<QWidget>(&input_panel_, "chat_input_frame");
  skin::ApplySkin<QWidget>(&portrait_, "chat_portrait_frame");
  skin::ApplySkin<QWidget>(&members_, "chat_muc_list_frame");
}

// Lays out all controls by hand, on every resize and show and after the group setup. The max(0,
// ...) terms keep widths and heights from going negative in a small window.
void ChatWindow::PlaceControls() {
  const int w = width();
  const int h = height();
  ApplySkinFrames();
  header_.setGeometry(rect());
  portrait_.setGeometry(10, 5, 30, 30);
  presence_.setGeometry(52, 5, 20, 20);
  if (conversation_.IsGroup()) {
    name_.setGeometry(56, 5, std::max(0, w - 78), 20);
    topic_.setGeometry(56, 26, topic_.width(), 20);
    topic_.SetMaxWidth(std::max(0, w - 72));
    topic_.Relayout();
  } else {
    name_.setGeometry(72, 5, std::max(0, w - 94), 20);
    // The peer's status text takes the topic line's place in one-to-one windows.
    status_line_.setGeometry(72, 26, std::max(0, w - 94), status_line_.height());
  }
  side_splitter_.setGeometry(0, kHeaderHeight, w, std::max(0, h - kHeaderHeight - kBottomRow));
  // The panes are divided once, at the first layout that is visible and higher than 240; later
  // layouts keep the user's splitter positions. A splitter 480 high gives the history 360 and the
  // editor 120. The side history starts with a width of 0.
  if (!panes_sized_ && isVisible() && side_splitter_.height() > kInputHeight * 2) {
    // The editor starts at its own height; the history view takes what the window gains.
    input_splitter_.setSizes({side_splitter_.height() - kInputHeight, kInputHeight});
    side_splitter_.setSizes({w - member_list_width_, member_list_width_, 0});
    panes_sized_ = true;
  }
  // The toggle sits on the member list's top edge, at its right end.
  member_toggle_.setGeometry(w - 20, kHeaderHeight - 14, 18, 14);
  // Send and its arrow touch: in a window of 520 x 572, Send covers x 435 to 492 and the arrow
  // starts at 492, both at y 536. The status text starts at 10 and is 405 wide, which ends it 20
  // before Send.
  send_.setGeometry(w - 10 - 57 - 18, h - 3 - 24 - 9, 57, 24);
  send_key_.setGeometry(w - 10 - 18, h - 3 - 24 - 9, 18, 24);

  status_bar_.setGeometry(10, h - 3 - 24 - 9, std::max(0, w - 115), 24);
}

void ChatWindow::OnInputChanged(bool has_content) {
  send_.setEnabled(has_content);
  ctrls::ApplyButtonSkin(send_, has_content ? "reply_button" : "config_cancel_btn");
}

// Qt passes a key that the focused child does not accept on to its parent, so the Enter that the
// editor leaves alone arrives here and sends.
void ChatWindow::keyPressEvent(QKeyEvent* event) {
  if (HotKey(event->key(), event->modifiers())) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void ChatWindow::mousePressEvent(QMouseEvent* event) {
  // Null stands for the window's own surface, which hands the focus to the input.
  if (event->button() == Qt::LeftButton) EndTopicEditFor(nullptr);
  QWidget::mousePressEvent(event);
}

void ChatWindow::EndTopicEditFor(QWidget* pressed) {
  if (!topic_.hasFocus()) {
    return;
  }
  // A press elsewhere ends the topic edit: a control that takes the focus on a click takes it
  // now (so that the edit ends before the control acts), any other gives it to the input.
  QWidget* target =
      pressed != nullptr && pressed->focusProxy() != nullptr ? pressed->focusProxy() : pressed;
  // The focus policy is a set of bits: the mask also accepts the stronger policies that contain
  // ClickFocus.
  if (target != nullptr && (target->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus) {
    target->setFocus(Qt::MouseFocusReason);
  } else {
    input_.setFocus(Qt::MouseFocusReason);
  }
}

// Returning true keeps the event from the watched widget. The topic edit is ended first, so the
// press that ends it still reaches its target.
bool ChatWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &format_bar_ && event->type() == QEvent::Resize) {
    // Right 10; the bar narrows its face list to leave the room.
    face_.setGeometry(format_bar_.width() - 10 - 16, (ChatFormatBar::kHeight - 16) / 2, 16, 16);
    face_.raise();
  }
  if (event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && watched != &topic_) {
    EndTopicEditFor(qobject_cast<QWidget*>(watched));
  }
  if (watched == &input_ && TakesFileDrag(*event)) {
    return true;
  }
  if (watched == &input_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Masking drops the keypad flag, which would otherwise make a key with no real modifier look
    // modified.
    const Qt::KeyboardModifiers mods =
        key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    // Only modified keys other than Enter are tried before the editor. Plain keys and both Enter
    // forms go to the editor first and come back through keyPressEvent if it does not want them.
    if (mods != Qt::NoModifier && key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter &&
        HotKey(key->key(), key->modifiers())) {
      return true;
    }
    // A key that was used up as a hot key above does not count as typing.
    OnTypingKey(*key);
  }
  return QWidget::eventFilter(watched, event);
}

// Returns true when the key is used up and nothing else should handle it. The keypad's Enter works
// like the main one, since its extra flag is masked out.
bool ChatWindow::HotKey(int key, Qt::KeyboardModifiers modifiers) {
  const Qt::KeyboardModifiers mods =
      modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
  const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
  // The editor keeps the Enter that breaks a line; the one it leaves sends.
  if ((enter && (mods == Qt::NoModifier || mods == Qt::ControlModifier)) ||
      (key == Qt::Key_S && mods == Qt::AltModifier)) {
    Send();
    return true;
  }
  if (key == Qt::Key_V && mods == Qt::ControlModifier) {
    PasteFromClipboard();
    // The editor pastes what it takes as well, but for copied files: it would type their
    // addresses (file managers offer them as text too), and a send would leak the paths.
    return ClipboardHoldsFiles();
  }
  if (key == Qt::Key_Escape || (key == Qt::Key_W && mods == Qt::ControlModifier) ||
      (key == Qt::Key_C && mods == Qt::AltModifier)) {
    (void)Close();
    // The key is used up even when the user declines to close the window.
    return true;
  }
  return false;
}

void ChatWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Qt reports a change of the top-level window's activation to its children too, which is how a
  // docked chat notices that the user came to it.
  if (event->type() == QEvent::ActivationChange && flashing_) {
    StopFlash();
  }
}

// --- Showing, flashing, closing ---

void ChatWindow::ShowWindow(bool activate) {
  if (dock_ == nullptr) {
    manager_.Place(this, false);
  }
  // Placing can fail, and without a dock there is nothing to show or flash.
  if (dock_ == nullptr) {
    return;
  }
  if (activate) {
    dock_->ActivateChat(this);
    // Comes after the activation, so that typing goes straight into this chat.
    input_.setFocus();
  } else if (!dock_->isActiveWindow()) {
    StartFlash();
  }
}

void ChatWindow::Activate(bool front) { ShowWindow(front); }

// The first tick comes after 1 ms instead of a direct call. A call during a flash starts the count
// again.
void ChatWindow::StartFlash() {
  flash_count_ = 0;
  flashing_ = true;
  ui::SetTimeCallback(
      this, 1, [this] { FlashTick(); }, kFlashTimer);
}

// Ticks with a count of 0, 1 and 2 flash the caption, at about 1, 1501 and 3001 ms; the next one,
// near 4501 ms, stops. Only the first passes true to InvertCaption.
void ChatWindow::FlashTick() {
  if (flash_count_ >= 3) {
    StopFlash();
    return;
  }
  if (dock_ != nullptr) {
    dock_->InvertCaption(flash_count_ == 0);
  }
  ++flash_count_;
  ui::SetTimeCallback(
      this, 1500, [this] { FlashTick(); }, kFlashTimer);
}

void ChatWindow::StopFlash() {
  ui::KillTimeCallback(this, kFlashTimer);
  if (dock_ != nullptr) {
    dock_->ResetCaptionFlash();
  }
  flashing_ = false;
}

// Returns false only when the user declines. True means that the closing is queued: the window
// still exists when the caller gets the answer.
bool ChatWindow::Close() {
  const auto ask = [this](const char* qtf) {
    // AskYesNo, when set, replaces the built-in prompt and receives the untranslated text.
    return AskYesNo ? AskYesNo(qtf) : ctrls::ShowPromptYesNo(this, Tr(qtf)) == 1;
  };
  // A saved room stays joined with its window closed; any other room is left.
  const MucRecord* record =
      session_.client().GetDataManager().FindMucRecord(conversation_.GetJidText());
  // One-to-one chats, disabled rooms and rooms with a listed record close without a question and
  // without leaving a room.
  if (conversation_.IsGroup() && !conversation_.disabled &&
      (record == nullptr || !record->listed)) {
    if (!ask(kCloseRoom)) {
      return false;
    }
    session_.ExitRoom(conversation_.GetJidText());
  }
  if (WhenClose) {
    WhenClose();
  }
  // The session deletes this window: leave the current event first. The window's own timer
  // dies with it, should the session go first.
  QTimer::singleShot(0, this, [session = &session_, conversation = &conversation_] {
    session->CloseConversation(*conversation);
  });
  return true;
}

// Signals and timers are ended before the rest, so that no callback reaches the window while it is
// being taken down.
void ChatWindow::OnClosing() {
  CancelAllTransfers();
  disconnect_all();
  StopFlash();
  ui::KillAllTimeCallbacks(this);
  // A peer that was sent a chat state gets a closing one, so that the earlier state does not stay
  // on display there. Rooms get none.
  if (chat_state_sent_ != 0 && !conversation_.IsGroup()) {
    Message gone(Message::kChat);
    gone.to = conversation_.jid;
    gone.state = 5;
    (void)session_.SendMessage(conversation_, gone);
  }
  UserConfigManager& config = session_.client().GetUserConfig();
  // The size is remembered for later windows only when it is smaller than the screen's work area
  // both ways, so a maximized window does not set it. A one-to-one window 700 wide, of which the
  // side history added 180, is stored as 520.
  if (const QScreen* screen = QGuiApplication::primaryScreen();
      screen != nullptr && width() < screen->availableGeometry().width() &&
      height() < screen->availableGeometry().height()) {
    // The side history's widening is the history's, not the conversation's.
    config.SetUserInt("chat.prefer-width",
                      width() - side_history_growth_ - (conversation_.IsGroup() ? 26 : 0));
    config.SetUserInt("chat.prefer-height", height());
  }
}

}  // namespace jwtalk
