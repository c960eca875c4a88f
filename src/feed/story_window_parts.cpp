/*
 * Recognises the keys that close a window and runs the close, with a question first unless a
 * setting turns it off. The key is tested before the setting is read, and the caller's `close`
 * comes last, after the prompt.
 */
#include "feed/story_window_parts.h"

#include "appdata/translation_catalogue.h"
#include "config/config_impl.h"
#include "ctrls/prompt.h"
#include "ui/qtf.h"

#include <QKeyEvent>

namespace jwtalk {
namespace {

QString Tr(const char* key) { return QString::fromStdString(appdata::Translate(key)); }

}  // namespace

bool IsClosingKey(const QKeyEvent& event) {
  const Qt::KeyboardModifiers mods = event.modifiers();
  switch (event.key()) {
    case Qt::Key_Escape:
      return true;
    case Qt::Key_W:
      return mods.testFlag(Qt::ControlModifier);
    case Qt::Key_C:
      return mods.testFlag(Qt::AltModifier);
    default:
      return false;
  }
}

bool CloseOnClosingKey(QWidget& window, const QKeyEvent& event, const char* no_prompt_key,
                       const std::function<void()>& close) {
  if (!IsClosingKey(event)) {
    return false;
  }
  if (!jwbase::AppConfig().GetBool(no_prompt_key)) {
    const QString question = QString::fromStdString(
        ui::QtfEncode(appdata::Translate("Do you want to close the current window?")));
    // A result of 0 keeps the window open and skips `close`. The answer is still true, because it
    // tells what the key was, not whether the window closed.
    if (ctrls::ShowPromptButtons(&window, Tr("Notification"), no_prompt_key,
                                 Tr("Don't ask me again"), Tr("OK"), Tr("Cancel"), question) == 0) {
      return true;
    }
  }
  if (close) close();
  return true;
}

}  // namespace jwtalk
