/*
 * Converts the fixed invitation text to UTF-16 and inserts it into the chat editor on activation.
 */
#include "chat/show_recommend_im.h"

#include "appdata/static_tables.h"
#include "chat/chat_edit.h"
#include "ui/utf16.h"

namespace jwtalk {

void ShowRecommendIM::Activate() {
  const std::u16string text = ui::Utf8ToWide(appdata::FixedTexts::kShareInvitation);
  input.InsertText(&text);
}

}  // namespace jwtalk
