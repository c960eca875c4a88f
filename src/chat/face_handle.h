#pragma once

#include "chat/face_set.h"
#include "chat/face_tokenizer.h"
#include "ui/rich_object.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace jwtalk {

// The input editor as the emoticon replacement sees it.
class EmoticonEditor {
 public:
  virtual ~EmoticonEditor() = default;
  [[nodiscard]] virtual std::u16string LineText(int line) const = 0;
  // Replaces `length` units of the line from `column` by the object, as one undo step.
  virtual void ReplaceWithObject(std::shared_ptr<ui::RichObject> object, int line, int column,
                                 int length) = 0;
  virtual void InvalidateLine(int line) = 0;
};

// The chat session's emoticons: the built-in set, sets of other owners made on demand, and the
// tokenizer built from the built-in set. UI thread.
class FaceHandle {
 public:
  FaceHandle();

  void SetOwner(const void* owner) { owner_ = owner; }
  [[nodiscard]] const void* GetOwner() const { return owner_; }
  [[nodiscard]] const FaceSet& GetBuiltinSet() const { return builtin_; }
  [[nodiscard]] const FaceTokenizer& GetTokenizer() const { return tokenizer_; }
  // The owner's set, made empty on first request.
  FaceSet& GetSet(int owner_key) { return owner_sets_[owner_key]; }

  // The editor's line-change handler: replaces the emoticon codes of the changed lines by
  // emoticon objects, last first so that positions still to visit do not move.
  void OnEditorLines(EmoticonEditor& editor, int first, int count);

 private:
  FaceTokenizer tokenizer_;
  std::map<int, FaceSet> owner_sets_;
  FaceSet builtin_;
  const void* owner_ = nullptr;
  std::vector<FaceRun> runs_;  // scratch of OnEditorLines
};

}  // namespace jwtalk
