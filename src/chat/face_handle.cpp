/*
 * Turns emoticon codes typed into the editor into picture objects. OnEditorLines scans each
 * changed line with the tokenizer and looks every code up in the built-in set.
 */
#include "chat/face_handle.h"

#include "chat/chat_rich_objects.h"

namespace jwtalk {

FaceHandle::FaceHandle() : builtin_(BuiltinFaceSet()) { tokenizer_.Build(builtin_); }

void FaceHandle::OnEditorLines(EmoticonEditor& editor, int first, int count) {
  for (int line = first; line < first + count; ++line) {
    const std::u16string text = editor.LineText(line);
    if (text.empty()) {
      continue;
    }
    // Links are recognised too, though not replaced, so a code inside an address stays text.
    if (tokenizer_.Scan(text, 0, true, runs_, false)) {
      for (auto run = runs_.rbegin(); run != runs_.rend(); ++run) {
        if (run->token == nullptr || run->token->kind != FaceToken::kFace) {
          continue;
        }
        const Face* face = builtin_.Find(run->token->text);
        if (face == nullptr) {
          continue;
        }
        FaceEx object;
        static_cast<Face&>(object) = *face;
        object.owner = 0;
        editor.ReplaceWithObject(MakeFaceObject(object), line, run->pos, run->length);
      }
    }
    // Non-empty lines are repainted even when nothing was replaced.
    editor.InvalidateLine(line);
  }
}

}  // namespace jwtalk
