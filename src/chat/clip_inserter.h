#pragma once

#include <QImage>

namespace jwtalk {

class ChatEdit;

// Puts a pasted or dropped picture into the input editor in place of its selection.
struct ClipInserter {
  static void InsertImage(ChatEdit& editor, const QImage& picture);
};

}  // namespace jwtalk
