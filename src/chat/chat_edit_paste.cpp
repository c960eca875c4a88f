// The input editor's paste: the choice among the clipboard's formats and the conversion of the
// two foreign ones.
#include "chat/chat_edit.h"
#include "chat/chat_paste_formats.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QWindow>

namespace jwtalk {
namespace {

const QMimeData* ClipboardData(const QWidget& editor) {
  if (editor.window()->windowHandle() == nullptr) {
    return nullptr;  // no native top-level window
  }
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  return mime != nullptr && !mime->formats().isEmpty() ? mime : nullptr;
}

}  // namespace

bool ChatEdit::ClipboardHasPasteData(int& kind) const {
  const QMimeData* mime = ClipboardData(*this);
  if (mime == nullptr) {
    return false;
  }
  if (mime->hasFormat(QLatin1String(kRichEditFormat))) {
    kind = 0;
  } else if (mime->hasText()) {
    kind = 1;
  } else if (mime->hasImage()) {
    kind = 2;
  } else {
    return false;
  }
  return true;
}

void ChatEdit::Paste() {
  const QMimeData* mime = ClipboardData(*this);
  if (mime == nullptr) {
    return;
  }
  auto insert = [this](const std::vector<std::u16string>& pieces) {
    for (const std::u16string& piece : pieces) {
      InsertText(&piece);
    }
  };
  if (mime->hasFormat(QLatin1String(kRichEditFormat))) {
    insert(ParseRichEditFormat(mime->data(QLatin1String(kRichEditFormat)).toStdString()));
    return;
  }
  if (mime->hasFormat(QLatin1String(kHtmlFormat))) {
    if (const auto pieces = ParseHtmlFragment(mime->data(QLatin1String(kHtmlFormat)).toStdString())) {
      insert(*pieces);
      return;
    }
  }
  // Pictures reach the editor only as objects of the picture inserter.
  if (mime->hasImage()) {
    return;
  }
  if (mime->hasText()) {
    InsertText(nullptr);
  }
}

}  // namespace jwtalk
