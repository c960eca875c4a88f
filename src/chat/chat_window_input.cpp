// The chat window's ways into the input editor besides typing: the emoticon pop-up, and drops
// of pictures, of files to send and of contacts from the friend tree.

#include "appdata/translation_catalogue.h"
#include "chat/chat_dock_window.h"
#include "chat/chat_session.h"
#include "chat/chat_window.h"
#include "chat/conversation.h"
#include "chat/emotion_window.h"
#include "chat/face_handle.h"
#include "config/user_config_manager.h"
#include "contacts/buddy_tree.h"
#include "storage/buddy.h"
#include "storage/data_manager.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>

namespace jwtalk {
namespace {

constexpr int kEmoticonWidth = 215;
constexpr int kEmoticonHeight = 88;
// With the button's left edge at x 500, the pop-up opens at 280, or at 740 when "chat.font-detail"
// is on.
constexpr int kEmoticonLeftOfButton = 220;
constexpr int kEmoticonRightOfButton = 240;

}  // namespace

void ChatWindow::OpenEmoticonWindow() {
  // In screen coordinates, because the pop-up is placed on the screen and not inside this window.
  const QRect button(face_.mapToGlobal(QPoint(0, 0)), face_.size());
  // The pop-up deletes itself when it closes: the window keeps no reference to it.
  auto* popup = new EmotionWindow(session_.GetFaceManager().GetBuiltinSet());
  // The pop-up can outlive the editor. The QPointer turns null when the editor is destroyed, and a
  // late choice is then ignored.
  popup->WhenSelect = [input = QPointer<ChatEdit>(&input_)](const std::u16string& code) {
    if (input != nullptr) {
      input->InsertFaceCode(code);
    }
  };
  const bool font_detail = session_.client().GetUserConfig().GetBool("chat.font-detail");
  const int x =
      font_detail ? button.left() + kEmoticonRightOfButton : button.left() - kEmoticonLeftOfButton;
  popup->PopUp(dock_ != nullptr ? dock_->window() : nullptr, x, button.top() - kEmoticonHeight,
               button.top(), kEmoticonWidth, true);
}

// The enter, move and drop handlers share this test, so the drop takes what the cursor promised. A
// contact drag counts only while the friend tree still has its drag list: the contacts are read
// from there, not from the mime data.
bool ChatWindow::AcceptsDrop(const QMimeData& data) const {
  if (conversation_.disabled) {
    return false;
  }
  return data.hasImage() || !LocalFilesOf(data).empty() ||
         (data.hasFormat(contacts::kBuddyTreeDragFormat) &&
          contacts::BuddyTree::CurrentDragList() != nullptr);
}

void ChatWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData() != nullptr && AcceptsDrop(*event->mimeData())) {
    event->acceptProposedAction();
  }
}

void ChatWindow::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData() != nullptr && AcceptsDrop(*event->mimeData())) {
    event->acceptProposedAction();
  }
}

// One drop has one outcome, tried in the order picture, files, contacts: a drag with both a
// picture and files inserts the picture. The test is repeated here because the conversation may
// have been disabled since the drag entered.
void ChatWindow::dropEvent(QDropEvent* event) {
  const QMimeData* data = event->mimeData();
  if (data == nullptr || !AcceptsDrop(*data)) {
    return;
  }
  event->acceptProposedAction();
  if (data->hasImage()) {
    InsertImage(qvariant_cast<QImage>(data->imageData()));
    return;
  }
  if (std::vector<std::string> files = LocalFilesOf(*data); !files.empty()) {
    SendFiles(files);
    return;
  }
  // Only a friend tree drag gets this far, since AcceptsDrop passed and there was neither a
  // picture nor a file.
  DropContacts();
}

// Returns true when the event was a file drag and has been dealt with. Picture drags and other
// events return false and stay with the caller.
bool ChatWindow::TakesFileDrag(QEvent& event) {
  const QEvent::Type type = event.type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) {
    return false;
  }
  auto& drop = static_cast<QDropEvent&>(event);  // the enter and move events are drops too
  const QMimeData* data = drop.mimeData();
  if (data == nullptr || data->hasImage() || LocalFilesOf(*data).empty()) {
    return false;
  }
  if (type == QEvent::Drop) {
    dropEvent(&drop);
  } else {
    // Enter events come here too: QDragEnterEvent derives from QDragMoveEvent, and both handlers
    // apply the same test.
    dragMoveEvent(static_cast<QDragMoveEvent*>(&drop));
  }
  return true;
}

void ChatWindow::DropContacts() {
  const contacts::BuddyTree::DragList* dragged = contacts::BuddyTree::CurrentDragList();
  if (dragged == nullptr) {
    return;
  }
  DataManager& data = session_.client().GetDataManager();
  // Bare JIDs in a set: a contact dragged from two groups is invited once.
  std::set<std::string> jids;
  for (const auto& [jid, group] : *dragged) {
    if (const Buddy* buddy = data.FindBuddy(net::Jid(jid))) {
      jids.insert(buddy->jid.BareJid().Str());
    }
  }
  // From a one-to-one chat the peer must be among the invitees, or the new room would start
  // without them. A peer who cannot group chat is reported, and the dragged contacts are still
  // invited.
  if (!conversation_.IsGroup()) {
    const Buddy* peer = data.FindBuddy(conversation_.jid);
    if (peer != nullptr && peer->CanGroupChat()) {
      jids.insert(peer->jid.BareJid().Str());
    } else {
      ShowInfoLine(session_.DisplayName(conversation_.jid) +
                   appdata::Translate(" can not group chat."));
    }
  }
  if (!jids.empty()) {
    Invite(jids, true);
  }
}

}  // namespace jwtalk
