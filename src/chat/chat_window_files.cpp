// The chat window's files: sending what the user drops or pastes, the transfer rows in the
// history view, and received clip pictures filling the placeholders that wait for them.

#include "appdata/image_lists.h"
#include "chat/chat_rich_objects.h"
#include "chat/chat_session.h"
#include "chat/chat_window.h"
#include "chat/clip_image.h"
#include "chat/clip_inserter.h"
#include "chat/conversation.h"
#include "chat/file_share_ctrl.h"
#include "ctrls/ctrl_rich_object.h"
#include "storage/buddy.h"
#include "storage/data_manager.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QMimeData>
#include <QTextCursor>
#include <QUrl>

#include <filesystem>
#include <system_error>

namespace jwtalk {
namespace {

constexpr int kRowWidth = 350;
constexpr int kRowHeight = 70;
constexpr int kRowLeftMargin = 10;

// A "PNG" picture object of the image, at its own size.
std::shared_ptr<ui::RichObject> PictureObject(const QImage& image) {
  ui::RichObjectData data;
  data.type = "PNG";
  data.size = image.size();
  // The buffer writes straight into data.data, so the object may only be created after the save
  // has filled in the PNG bytes.
  QBuffer buffer(&data.data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return ui::CreateRichObject(data);
}

bool IsFolder(const std::string& path) {
  std::error_code error;
  // The error_code overload reports failure without throwing. A missing or unreadable path gives
  // false here, so callers treat it as a file.
  return std::filesystem::is_directory(path, error);
}

}  // namespace

std::vector<std::string> LocalFilesOf(const QMimeData& data) {
  std::vector<std::string> paths;
  for (const QUrl& url : data.urls()) {
    if (url.isLocalFile() && !url.toLocalFile().isEmpty()) {
      paths.push_back(url.toLocalFile().toStdString());
    }
  }
  return paths;
}

// The picture goes in ahead of the text on the same line; a null image leaves a notice of text
// alone.
void ChatWindow::ShowNotice(const std::string& text, const QImage& picture) {
  history_.SetParagraphSpacing(5, 0, 0);
  if (!picture.isNull()) {
    history_.AppendObject(PictureObject(picture));
  }
  history_.SetFormat(session_.GetInfoFormat());
  history_.AppendText(text);
  history_.EndLine(true);
}

// The checks run from general to specific, and each failure leaves its own line in the history
// before returning nothing: no buddy or no resources, then no desktop client, then no resource
// that takes files. A caller therefore needs no message of its own.
std::optional<net::Jid> ChatWindow::GetFileTarget() {
  const QImage info = appdata::ChatImg().Get("info");
  const Buddy* buddy = session_.client().GetDataManager().FindBuddy(conversation_.jid);
  if (buddy == nullptr || !buddy->HasResources()) {
    ShowNotice("对方隐身或不在线，无法收到您的发送请求", info);
    return std::nullopt;
  }
  if (!buddy->IsDesktopClient()) {
    ShowRecommendation("无法向网站在线的好友传文件");
    return std::nullopt;
  }
  // Every resource that names "share-v1" takes file transfer version 1; of those the newest.
  const std::pair<const std::string, ResourceEntry>* best = nullptr;
  for (const auto& resource : buddy->resources) {
    if (resource.second.status.share &&
        (best == nullptr || resource.second.sequence > best->second.sequence)) {
      best = &resource;
    }
  }
  if (best == nullptr) {
    ShowNotice("对方的版本不支持文件传输，无法收到您的发送请求", info);
    return std::nullopt;
  }
  // The map key is the resource name, so the result is a full address that reaches this one client
  // and not the peer's other resources.
  return net::Jid(buddy->jid.BareJid().Str() + "/" + best->first);
}

void ChatWindow::SendFiles(const std::vector<std::string>& paths) {
  // The target is settled before the paths are looked at, so an unreachable peer gets its notice
  // even when the list holds only folders.
  const std::optional<net::Jid> target = GetFileTarget();
  if (!target) {
    return;
  }
  // One file a time: the first path that is no folder (a missing path counts as a file).
  for (const std::string& path : paths) {
    if (!IsFolder(path)) {
      // Given a folder, a.txt and b.txt, only a.txt is offered; the return drops the rest. A list
      // of folders alone sends nothing.
      session_.SendFiles(*target, &conversation_, {path}, std::string());
      return;
    }
  }
}

bool ChatWindow::ClipboardHoldsFiles() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  return data != nullptr && !data->hasImage() && !LocalFilesOf(*data).empty();
}

void ChatWindow::PasteFromClipboard() {
  if (session_.client().GetPumpState() != PUMP_ONLINE || conversation_.IsGroup()) {
    return;
  }
  const QMimeData* data = QApplication::clipboard()->mimeData();
  if (data == nullptr) {
    return;
  }
  if (data->hasImage()) {
    const QImage image = qvariant_cast<QImage>(data->imageData());
    // Data that claims an image but converts to a null one falls through to the file check below.
    if (!image.isNull()) {
      ClipInserter::InsertImage(input_, image);
      return;
    }
  }
  if (const std::vector<std::string> files = LocalFilesOf(*data); !files.empty()) {
    SendFiles(files);
  }
}

void ChatWindow::ShowFileOffer(FileShareHandle session, const FileShareManifest& manifest,
                               bool sending) {
  history_.SetParagraphSpacing(5, 0, 0);
  // The peer's name format is the default and is replaced when the user is the sender. Without a
  // self buddy the name stays empty and the header line is just the colon.
  history_.SetFormat(session_.GetOtherNameFormat());
  if (sending) {
    history_.SetFormat(session_.GetSelfNameFormat());
    const Buddy* self = session_.GetSelfBuddy();
    history_.AppendText(self != nullptr ? self->GetDisplayName() : std::string());
  } else {
    history_.AppendText(session_.DisplayName(conversation_.jid));
  }
  history_.AppendText(std::string(": "));
  history_.EndLine(true);

  auto row = std::make_unique<FileShareCtrl>(&session_.client().GetUserConfig(), manifest, sending,
                                             /*bytes_transferred=*/0);
  row->resize(kRowWidth, kRowHeight);
  // The row asks through the session; the session's handle is only named, never read.
  ChatClient& client = session_.client();
  // The callbacks capture the client by reference and the handle by value, not this window or its
  // map entry, so a row's buttons do not depend on the entry still being there.
  row->WhenAnswer = [&client, session](bool accept, const std::string& folder) {
    client.AcceptFileShare(session, accept, folder);
  };
  row->WhenSaveAs = [&client, session](const std::string& name, const std::string& folder) {
    client.ModifyFileShare(session, name, folder);
  };
  row->WhenCancel = [&client, session] { client.CancelFileShare(session); };
  // The pointer has to be stored before the row is moved into the history below, since row is
  // empty afterwards. The QPointer doesn't own the row and turns null if the history's text
  // deletes it.
  transfers_[session] = row.get();

  history_.SetParagraphValue(kRowLeftMargin);
  history_.SetParagraphSpacing(5, 0, 0);
  history_.AppendObject(MakeCtrlRichObject(std::move(row)));
  history_.AppendText(std::string(" \n"));
  history_.EndLine(true);
}

FileShareCtrl* ChatWindow::FindTransferRow(FileShareHandle session) const {
  const auto found = transfers_.find(session);
  // Null has two causes: the session has no entry, or its entry remains but the row widget was
  // already destroyed.
  return found == transfers_.end() ? nullptr : found->second.data();
}

void ChatWindow::OnFileProgress(FileShareHandle session, uint64_t bytes) {
  if (FileShareCtrl* row = FindTransferRow(session)) {
    row->OnProgress(bytes);
  }
}

void ChatWindow::OnFileNext(FileShareHandle session, const std::string& name, uint64_t size) {
  if (FileShareCtrl* row = FindTransferRow(session)) {
    row->OnNextFile(name, size);
  }
}

void ChatWindow::OnFileRename(FileShareHandle session, const std::string& name) {
  if (FileShareCtrl* row = FindTransferRow(session)) {
    row->SetFileName(name);
  }
}

void ChatWindow::OnFileState(FileShareHandle session, FileShareState state) {
  // The lookup is done here and not through FindTransferRow because the iterator is needed for the
  // erase, which must happen even when the row widget is gone.
  const auto found = transfers_.find(session);
  if (found == transfers_.end()) {
    return;
  }
  if (found->second) {
    found->second->SetState(state);
  }
  // This relies on the enumerators from FS_COMPLETE to FS_FAILURE being exactly the final states;
  // a new state placed between them would end the tracking too.
  if (state >= FS_COMPLETE && state <= FS_FAILURE) {
    transfers_.erase(found);  // the row stays in the history as a record
  }
}

void ChatWindow::CancelAllTransfers() {
  for (const auto& [session, row] : transfers_) {
    session_.client().CancelFileShare(session);
  }
}

void ChatWindow::OnClipFileReceived(const std::string& file_name) {
  // The name is cut at the first dot: "ab12.png" gives "ab12". Without a dot, find returns npos
  // and the whole name is kept. The result is compared with the placeholders' sha1 below.
  const std::string name = file_name.substr(0, file_name.find('.'));
  const QImage picture = LoadClipImage(name);
  if (picture.isNull()) {
    return;
  }
  QTextDocument& doc = *history_.document();
  // Positions are gathered first and the document is edited only after the walk, so the walk never
  // runs over text that is changing. They are listed from last to first: with 40 and 12, replacing
  // at 40 cannot shift the placeholder at 12.
  std::vector<int> waiting;
  ui::ForEachRichObject(
      doc,
      [&](ui::RichObject& object, int position) {
        if (object.data().type != ClipRichImage::kType) {
          return;
        }
        const QVariant value = RichObjectValue(object);
        if (value.canConvert<ClipImage>() && value.value<ClipImage>().sha1 == name) {
          waiting.push_back(position);
        }
      },
      /*last_first=*/true);
  const ClipImage clip(picture);
  for (const int position : waiting) {
    QTextCursor cursor(&doc);
    cursor.setPosition(position);
    // A rich object takes up one character, so this selects exactly the placeholder. Its format is
    // read before the insertion so that the picture keeps it.
    cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
    const QTextCharFormat format = cursor.charFormat();
    ui::InsertRichObject(cursor, MakeClipRichObject(clip), format);
  }
  if (!waiting.empty()) {
    history_.viewport()->update();
  }
}

}  // namespace jwtalk
