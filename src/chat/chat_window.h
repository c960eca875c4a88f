#pragma once

#include "chat/chat_edit.h"
#include "chat/chat_format_bar.h"
#include "chat/chat_views.h"
#include "chat/disable_panel.h"
#include "chat/history_edit.h"
#include "chat/history_window.h"
#include "chat/my_tiny_bar.h"
#include "chat/rect_frame.h"
#include "chat/signature_edit.h"
#include "chat/static_bar.h"
#include "contacts/item_tree.h"
#include "contacts/signature_ctrl.h"
#include "ctrls/button.h"
#include "ctrls/click_stat.h"
#include "ctrls/mixins.h"
#include "ctrls/pic_buttons.h"
#include "storage/data_manager.h"
#include "storage/message.h"

#include <QLabel>
#include <QPointer>
#include <QSplitter>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QMimeData;

namespace jwtalk {

class BuddyItemMuc;
class ChatDockWindow;
class ConfigWatch;
class ChatSession;
class FileShareCtrl;
class ChatWndManager;
class Conversation;

// The pane of one conversation, one-to-one or group: the peer header (or the topic editor),
// the history view, the input editor with the Send and emoticon buttons and, in group chats,
// the member list. Made by the chat windows' views for the session, owned by its conversation
// and shown as a tab of a dock window. UI thread.
class ChatWindow final : public ctrls::TimeAccumulateUserEvent<QWidget>,
                         public ChatWindowView,
                         public sigslot::has_slots<> {
 public:
  ChatWindow(ChatSession& session, Conversation& conversation, ChatWndManager& manager);
  ~ChatWindow() override;

  // ChatWindowView.
  void Activate(bool front) override;
  void ShowMessage(const Message& message) override;
  bool SetTopic(const std::string& topic) override;
  void SendTopic() override;
  void ShowInfoLine(const std::string& text) override;
  void ShowUndelivered(const std::string& text) override;
  void SetAvailable(bool available, const std::string& notice) override;
  // Adds the member's row or gives it the state: 0, or -1 when the row cannot be added.
  int SetMember(const std::string& member_jid, int state) override;
  // The member list empties; the divider row stays.
  void ClearMembers() override;
  void UpdateCaption(const std::string& member_jid) override;
  void SwitchToGroupLayout() override;
  void OnClosing() override;
  void ShowFileOffer(FileShareHandle session, const FileShareManifest& manifest,
                     bool sending) override;
  void OnFileProgress(FileShareHandle session, uint64_t bytes) override;
  void OnFileRename(FileShareHandle session, const std::string& name) override;
  void OnFileNext(FileShareHandle session, const std::string& name, uint64_t size) override;
  void OnFileState(FileShareHandle session, FileShareState state) override;
  void OnClipFileReceived(const std::string& file_name) override;

  // Files (chat_window_files.cpp). Offers the first of the paths that is no folder to the
  // peer, or shows in the history why the peer cannot receive it.
  void SendFiles(const std::vector<std::string>& paths);
  // The peer's resource that receives files; none after a notice that says why not.
  [[nodiscard]] std::optional<net::Jid> GetFileTarget();
  // A notice line in the history, after the picture when there is one.
  void ShowNotice(const std::string& text, const QImage& picture);
  // Ctrl+V while online in a one-to-one chat: a picture goes into the input, files are sent.
  void PasteFromClipboard();
  // Cancels every transfer whose row has not ended.
  void CancelAllTransfers();
  // The row of a transfer that has not ended; null for any other session.
  [[nodiscard]] FileShareCtrl* FindTransferRow(FileShareHandle session) const;

  // Docks the window when it has none; brings its dock window to the front, or flashes it.
  void ShowWindow(bool activate);
  // Asks what must be asked, then drops the tab and closes the conversation (the session
  // deletes this window once the current event is over). False when the user declined.
  bool Close();
  [[nodiscard]] std::string GetCaption() const;
  void UpdatePeerHeader();
  // The contact model's signals: the peer's data changed, or a buddy of a group did.
  void OnBuddyUpdated(Buddy* buddy, DataChangeType change);
  void OnBuddyChanged(Buddy* buddy, Group* group, DataChangeType change);

  // Opens a new emoticon pop-up over the emoticon button; a pick goes into the input editor.
  void OpenEmoticonWindow();
  [[nodiscard]] ctrls::Button& face_button() { return face_; }

  // Sending and showing.
  void Send();
  void OnInputChanged(bool has_content);
  void ShowHistoryAtOpen();
  void LeaveOutWaitingMessages(std::vector<Message>& stored) const;
  // "/myjid" and "/resources": true with the output when the body is a command.
  bool RunCommand(const std::string& body, std::string& out) const;
  void InsertImage(const QImage& image);
  // Invites the contacts: a one-to-one chat becomes a new group chat; in a group chat the
  // contacts not yet in the room are invited (and those in it announced when asked).
  void Invite(const std::set<std::string>& jids, bool announce);

  // The tool bar: settings changes of the application and the user, and the send-key menu.
  void OnConfigChanged(const std::string& key, const std::string& value);
  void ShowSendKeyMenu();

  // The member list (chat_window_members.cpp). Setting it up gives it the friend tree's
  // look; in group chats it gets the divider row and a row for every participant.
  void SetupMemberList();
  // The member's chat-state text: 0, or -1 when the member has no row; nothing for the user.
  int SetMemberChatState(const std::string& member_jid, const std::string& text);
  [[nodiscard]] BuddyItemMuc* FindMember(const Buddy* buddy) const;
  // Hides the member list (remembering its width) or shows it again, at least 150 wide.
  void ToggleMemberList();
  // Through the session: the member becomes an administrator (or a plain member again), or a
  // plain member (or moves out of the room).
  void GrantAdmin(bool admin, const std::string& member_jid);
  void GrantMember(bool member, const std::string& member_jid);
  [[nodiscard]] ctrls::Button& member_toggle() { return member_toggle_; }
  // The history tool bar's "Message record": shows the stored history beside the
  // conversation of a one-to-one window, or hides it again.
  void ToggleSideHistory();
  [[nodiscard]] HistoryWindow& side_history() { return side_history_; }
  [[nodiscard]] MyTinyBar& tiny_bar() { return tiny_bar_; }

  // Notices and chat states.
  void ShowOpeningRemarks();
  // A notice line with a link that puts a recommendation of the desktop program into the input.
  void ShowRecommendation(const std::string& text);
  void OnTopicCommitted(const std::string& text);
  void SetChatState(int state);
  [[nodiscard]] int chat_state_sent() const { return chat_state_sent_; }
  [[nodiscard]] DisablePanel& disable_panel() { return disable_panel_; }

  void StartFlash();
  void StopFlash();
  [[nodiscard]] bool IsFlashing() const { return flashing_; }

  // The dock window whose tab shows this window; null until docked.
  [[nodiscard]] ChatDockWindow* dock() const { return dock_; }
  void SetDock(ChatDockWindow* dock) { dock_ = dock; }
  // Set by the dock window; runs before the conversation closes.
  std::function<void()> WhenClose;
  // The yes/no prompt over the window with a QTF text; tests answer it.
  std::function<bool(const std::string& qtf)> AskYesNo;

  [[nodiscard]] Conversation& conversation() const { return conversation_; }
  [[nodiscard]] HistoryEdit& history() { return history_; }
  [[nodiscard]] ChatEdit& input() { return input_; }
  [[nodiscard]] ctrls::Button& send_button() { return send_; }
  [[nodiscard]] StaticBar& status_bar() { return status_bar_; }
  [[nodiscard]] QLabel& name_label() { return name_; }
  [[nodiscard]] QLabel& portrait() { return portrait_; }
  [[nodiscard]] contacts::ItemTree& member_list() { return members_; }
  [[nodiscard]] ChatFormatBar& format_bar() { return format_bar_; }
  [[nodiscard]] SignatureEdit& topic_editor() { return topic_; }
  [[nodiscard]] contacts::SignatureCtrl& status_line() { return status_line_; }
  [[nodiscard]] ctrls::Button& send_key_button() { return send_key_; }

  // What the topic line of a room without a topic shows.
  static constexpr char kTopicPlaceholder[] = "(单击编辑会话主题)";

  // The preferred size of chat panes for a work area of that size.
  [[nodiscard]] static QSize PreferredSizeFor(const QSize& work_area);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  // The window's own keys with a modifier reach it before the editor types them.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Keys that reach the window: true when handled.
  bool HotKey(int key, Qt::KeyboardModifiers modifiers);
  // A left press on `pressed` (null: on the window itself) while the topic line is edited.
  void EndTopicEditFor(QWidget* pressed);
  [[nodiscard]] bool AcceptsDrop(const QMimeData& data) const;
  // A drag of local files over the input editor is the window's: the files are sent, not
  // typed into the editor as their paths. True when it took the event.
  bool TakesFileDrag(QEvent& event);
  // The clipboard holds local files and no picture.
  [[nodiscard]] static bool ClipboardHoldsFiles();
  void DropContacts();
  void SetupOneToOne();
  void SetupGroupChat();
  // Binds the skin's frames of the history view, the input panel, the portrait and the member
  // list again, so that a layout shows the current skin's.
  void ApplySkinFrames();
  void PlaceControls();
  void ApplySendKeyMode();
  void ApplyFaceSetting();
  void ApplyFont();
  void FlashTick();
  // One line of the history view in a format, with the spacing of its kind.
  enum class Spacing { kHeader, kBody, kNotice };
  void ShowLine(const std::string& text, const ChatFormat& format, Spacing spacing);
  // A message header: the name, a space and the time.
  void ShowHeader(const std::string& name, const ChatFormat& name_format, int64_t time,
                  bool with_date_rule);
  void SetSpacing(Spacing spacing);
  void ShowStatus(const std::string& text, int ms);
  void ShowFailedSend(const std::string& text_form);
  // A key the editor saw: the first printable one says "composing", the others restart the
  // wait for "paused".
  void OnTypingKey(const QKeyEvent& key);
  void ShowRemark(const std::string& text);
  void ShowTopic();
  [[nodiscard]] std::string MemberName(const std::string& jid) const;

  ChatSession& session_;
  Conversation& conversation_;
  ChatWndManager& manager_;
  ChatDockWindow* dock_ = nullptr;
  bool available_ = true;
  bool offline_header_shown_ = false;
  int chat_state_sent_ = 0;
  int flash_count_ = 0;
  bool flashing_ = false;
  bool panes_sized_ = false;

  QWidget header_;
  QLabel portrait_;
  QLabel presence_;
  QLabel name_;
  SignatureEdit topic_;
  contacts::SignatureCtrl status_line_;  // the peer's status, read-only (a click selects)
  QSplitter side_splitter_;
  QSplitter input_splitter_;
  HistoryEdit history_;
  RectFrame history_frame_{QColor(), 6, 2, 2, 2};
  // Declared after the history view, which it frames: it goes first, taking its buttons.
  MyTinyBar tiny_bar_;
  QWidget input_container_;
  ChatFormatBar format_bar_;
  QWidget input_panel_;  // the input editor in the skin's input frame
  ctrls::TimeAccumulateUserEvent<ChatEdit> input_;
  contacts::ItemTree members_;
  HistoryWindow side_history_;
  StaticBar status_bar_;
  DisablePanel disable_panel_;
  std::string caption_names_[2];
  ctrls::ClickStatButton<ctrls::AnimatePicButton> send_;
  ctrls::ClickStatButton<ctrls::AnimatePicButton> send_key_;
  ctrls::ClickStatButton<ctrls::AnimatePicButton> face_;
  ctrls::Button member_toggle_;
  int member_list_width_ = 180;
  int side_history_growth_ = 0;  // what the window widened by to show the side history
  std::unique_ptr<ConfigWatch> config_watch_;
  // The rows of the transfers that have not ended; the history's text owns the rows.
  std::map<FileShareHandle, QPointer<FileShareCtrl>> transfers_;
};

// The local files among dragged or copied data's URLs (other URLs are no files to send).
[[nodiscard]] std::vector<std::string> LocalFilesOf(const QMimeData& data);

}  // namespace jwtalk
