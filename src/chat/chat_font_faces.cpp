/*
 * Builds an ordered list of font names, each paired with its index in the system's face list. The
 * fill enters the known faces that exist first and then the whole system list, relying on re-entry
 * to keep a name's place, so no name appears twice. The shared list is built from Qt's font
 * database on first use.
 */
#include "chat/chat_font_faces.h"

#include "net/logging.h"

#include <QFontDatabase>

#include <algorithm>

namespace jwtalk {
namespace {

constexpr const char* kPreferredFaces[] = {
    "宋体",         "黑体",          "楷体_GB2312", "仿宋_GB2312",  "新宋体",
    "幼圆",         "隶书",          "SimSun",      "SimHei",       "KaiTi_GB2312",
    "FangSong_GB2312", "NSimSun",    "YouYuan",     "LiSu",         "Tahoma",
    "Arial",        "Times New Roman", "Courier",   "Courier New",  "Fixedsys",
    "MingLiU",      "PMingLiU",      "MS Sans Serif", "MS Serif",   "Papyrus",
};

}  // namespace

void ChatFontFaceMap::Enter(const std::string& name, int index) {
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const auto& entry) { return entry.first == name; });
  if (found != entries_.end()) {
    found->second = index;
  } else {
    entries_.emplace_back(name, index);
  }
}

int ChatFontFaceMap::PositionOf(const std::string& name) const {
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const auto& entry) { return entry.first == name; });
  return found == entries_.end() ? -1 : static_cast<int>(found - entries_.begin());
}

// With Arial at 0, Foo at 1 and SimSun at 2 in the system list, the result is SimSun (2), Arial
// (0), Foo (1).
void FillChatFontFaces(ChatFontFaceMap& map, const QStringList& system_faces) {
  for (const char* name : kPreferredFaces) {
    const int index = static_cast<int>(system_faces.indexOf(QString::fromUtf8(name)));
    if (index >= 0) {
      map.Enter(name, index);
    } else {
      net::LogLine(net::LogSeverity::kVerbose) << "font " << name << " not exists.";
    }
  }
  for (int i = 0; i < system_faces.size(); ++i) {
    map.Enter(system_faces[i].toStdString(), i);
  }
}

const ChatFontFaceMap& ChatFontFaces() {
  static ChatFontFaceMap faces;
  // A database without families leaves the list empty, so the next call tries again.
  if (faces.empty()) {
    FillChatFontFaces(faces, QFontDatabase::families());
  }
  return faces;
}

}  // namespace jwtalk
