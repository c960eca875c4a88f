#pragma once

#include <QStringList>

#include <string>
#include <utility>
#include <vector>

namespace jwtalk {

// Font faces by name (UTF-8) with their position in the system's face list, in the order the
// chat window lists them: the common Chinese and Western faces that exist first, then every
// face of the system. A name entered again keeps its place and takes the new index.
class ChatFontFaceMap {
 public:
  void Enter(const std::string& name, int index);
  // The list position of a face, -1 when not listed.
  [[nodiscard]] int PositionOf(const std::string& name) const;
  [[nodiscard]] const std::vector<std::pair<std::string, int>>& entries() const {
    return entries_;
  }
  [[nodiscard]] bool empty() const { return entries_.empty(); }

 private:
  std::vector<std::pair<std::string, int>> entries_;
};

// Fills the map from the system's faces in their order; preferred faces the system lacks are
// logged at the lowest severity.
void FillChatFontFaces(ChatFontFaceMap& map, const QStringList& system_faces);

// The process-wide list, filled from the font database on the first call.
[[nodiscard]] const ChatFontFaceMap& ChatFontFaces();

}  // namespace jwtalk
