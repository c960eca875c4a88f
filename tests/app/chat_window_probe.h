#pragma once

// What a test reads off a chat window of the program: the text of its history view, its
// transfer rows and the clip pictures its messages show.

#include "chat/chat_rich_objects.h"
#include "chat/chat_window.h"
#include "chat/clip_image.h"
#include "chat/file_share_ctrl.h"
#include "chat/history_edit.h"
#include "ui/rich_object.h"
#include "ui/utf16.h"

#include <sstream>
#include <string>
#include <vector>

namespace jwtalk::probe {

inline std::string HistoryText(ChatWindow& window) {
  QTextDocument& doc = *window.history().document();
  return ui::WideToUtf8(HistoryEdit::ToPlainText(doc, 0, doc.characterCount()));
}

// The words of the last line of the history whose first word is `word`; empty when none is.
inline std::vector<std::string> LastLineWords(ChatWindow& window, const std::string& word) {
  std::vector<std::string> found;
  std::istringstream lines(HistoryText(window));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream text(line);
    std::vector<std::string> words;
    for (std::string w; text >> w;) {
      words.push_back(w);
    }
    if (!words.empty() && words.front() == word) {
      found = words;
    }
  }
  return found;
}

// The transfer rows of the window's history, in the order they came.
inline std::vector<FileShareCtrl*> TransferRows(ChatWindow& window) {
  std::vector<FileShareCtrl*> rows;
  for (QObject* child : window.history().viewport()->children()) {
    if (auto* row = dynamic_cast<FileShareCtrl*>(child)) {
      rows.push_back(row);
    }
  }
  return rows;
}

// The clip pictures of the window's messages, first to last: placeholders until their
// pictures came.
inline std::vector<ClipImage> Clips(ChatWindow& window) {
  std::vector<ClipImage> clips;
  ui::ForEachRichObject(*window.history().document(), [&](ui::RichObject& object, int) {
    const QVariant value = RichObjectValue(object);
    if (value.canConvert<ClipImage>()) {
      clips.push_back(value.value<ClipImage>());
    }
  });
  return clips;
}

// Whether the clip shows the picture its name is the digest of (a placeholder does not).
inline bool ShowsItsPicture(const ClipImage& clip) {
  return !clip.image.isNull() && ClipImageName(clip.image) == clip.sha1;
}

// The two pictures have the same pixels, whatever their formats.
inline bool SamePixels(const QImage& a, const QImage& b) {
  return !a.isNull() &&
         a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

}  // namespace jwtalk::probe
