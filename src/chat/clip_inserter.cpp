/*
 * Wraps a picture as a clip object and replaces the editor's selection with it.
 */
#include "chat/clip_inserter.h"

#include "chat/chat_edit.h"
#include "chat/chat_rich_objects.h"

namespace jwtalk {

void ClipInserter::InsertImage(ChatEdit& editor, const QImage& picture) {
  editor.ReplaceSelectionWithObject(MakeClipRichObject(ClipImage(picture)));
}

}  // namespace jwtalk
