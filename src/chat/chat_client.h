#pragma once

#include "net/message_queue.h"
#include "storage/message.h"
#include "talk/file_share_handle.h"
#include "talk/muc_records.h"
#include "talk/talk_message_id.h"

#include <QRect>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace contacts {
class ContactsClient;
}  // namespace contacts

namespace jwtalk {

class DataManager;
class UserConfigManager;

// What the chat session asks of the application object that owns it; the Client implements it.
// UI thread.
class ChatClient {
 public:
  virtual ~ChatClient() = default;

  [[nodiscard]] virtual DataManager& GetDataManager() = 0;
  [[nodiscard]] virtual UserConfigManager& GetUserConfig() = 0;
  [[nodiscard]] virtual PumpState GetPumpState() const = 0;
  // What the contact rows of the chat windows (the group-chat member list) use of the client.
  [[nodiscard]] virtual contacts::ContactsClient& GetContactsClient() = 0;

  // Every request of the chat code to the talk thread goes through here (the talk thread owns
  // the payload).
  virtual void PostToTalkThread(uint32_t id, std::unique_ptr<net::MessageData> data) = 0;
  virtual void AcceptFileShare(FileShareHandle session, bool accept, const std::string& folder) = 0;
  // Accepts a single file under another name, or any offer into another folder.
  virtual void ModifyFileShare(FileShareHandle session, const std::string& name,
                               const std::string& folder) = 0;
  virtual void CancelFileShare(FileShareHandle session) = 0;
  virtual void ShareFiles(const std::string& key, const net::Jid& peer, const std::string& folder,
                          const FileShareManifest& manifest) = 0;

  // Messages that arrived while their conversation had no window, by jid node. Taking copies a
  // queue; it stays (and counts as waiting) until it is dropped.
  virtual void QueuePendingMessage(const std::string& node, const Message& message) = 0;
  virtual bool TakePendingMessages(const std::string& node, std::vector<Message>& out) = 0;
  virtual void DropPendingMessages(const std::string& node) = 0;

  // The chat notification of a sender (by jid node): adds the message to the record the
  // client still holds and answers true, or answers false when it holds none (also when the
  // notification session has deleted it since).
  virtual bool AddToChatNotify(const std::string& node, const Message& message) = 0;
  // Makes a new record of the message, keeps it under the node and hands it to the
  // notification session.
  virtual void RaiseChatNotify(const std::string& node, const net::Jid& sender,
                               const Message& message) = 0;

  [[nodiscard]] virtual QRect GetTopWindowRect() const = 0;
  virtual void OpenWebPage(const std::string& url) = 0;
  virtual void UpdateMucPresence(const MucUserPresence& presence) = 0;
  // Plays the sound file that a setting names ("sounds\message.wav").
  virtual void PlaySound(const std::string& file) = 0;
};

}  // namespace jwtalk
