#pragma once

#include "storage/message.h"
#include "talk/file_share_handle.h"

#include <QRect>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace jwtalk {

class Conversation;

// What the chat session asks of a conversation's chat window. The window is made by ChatViews
// and owned by its conversation; the chat session deletes it (after OnClosing) when the
// conversation closes and when the session ends. Texts handed over are translated already.
class ChatWindowView {
 public:
  virtual ~ChatWindowView() = default;

  // Brings the window to the front (true) or makes it draw attention (false).
  virtual void Activate(bool front) = 0;
  // Shows a message, chat states included.
  virtual void ShowMessage(const Message& message) = 0;
  // True when the topic changed.
  virtual bool SetTopic(const std::string& topic) = 0;
  // Sends the window's topic to the room.
  virtual void SendTopic() = 0;
  virtual void ShowInfoLine(const std::string& text) = 0;
  // A message of the user's, sent in a session that broke, that the server never confirmed:
  // it may not have arrived.
  virtual void ShowUndelivered(const std::string& text) = 0;
  // Enables or disables the window, with a notice (none when empty).
  virtual void SetAvailable(bool available, const std::string& notice) = 0;
  // The member's row in the member list takes the state (a row is added when missing):
  // 0, or -1 when no row could be added.
  virtual int SetMember(const std::string& member_jid, int state) = 0;
  virtual void ClearMembers() = 0;
  virtual void UpdateCaption(const std::string& member_jid) = 0;
  // The conversation became a group chat.
  virtual void SwitchToGroupLayout() = 0;
  // Runs before the window is deleted.
  virtual void OnClosing() = 0;

  // The transfer rows: an offer shows a row under its session, which the other calls name;
  // calls for a session without a row (a clip picture, an ended row) change nothing.
  virtual void ShowFileOffer(FileShareHandle session, const FileShareManifest& manifest,
                             bool sending) = 0;
  virtual void OnFileProgress(FileShareHandle session, uint64_t bytes) = 0;
  virtual void OnFileRename(FileShareHandle session, const std::string& name) = 0;
  virtual void OnFileNext(FileShareHandle session, const std::string& name, uint64_t size) = 0;
  virtual void OnFileState(FileShareHandle session, FileShareState state) = 0;
  // A clip picture arrived (its file name): the placeholders that wait for it show it.
  virtual void OnClipFileReceived(const std::string& file_name) = 0;
};

// A contact's history window.
class HistoryWindowView {
 public:
  virtual ~HistoryWindowView() = default;
  virtual void SetRect(const QRect& rect) = 0;
  virtual void Show() = 0;
  virtual void Raise() = 0;
};

// Makes the windows of the chat session and asks the user's prompts.
class ChatViews {
 public:
  virtual ~ChatViews() = default;
  [[nodiscard]] virtual std::unique_ptr<ChatWindowView> CreateChatWindow(Conversation& c) = 0;
  // A history window of the messages (newest first). `closed` is to be called when the user
  // closes it, as the last thing the window does: the session deletes it then.
  [[nodiscard]] virtual std::unique_ptr<HistoryWindowView> CreateHistoryWindow(
      const std::string& jid, const std::vector<Message>& messages,
      std::function<void()> closed) = 0;
  // An OK prompt with the information icon.
  virtual void ShowPromptOK(const std::string& text) = 0;
};

}  // namespace jwtalk
