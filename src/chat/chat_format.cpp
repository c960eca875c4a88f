/*
 * Turns the user's stored font settings into pixel-based formats, one key at a time, so a missing
 * key costs only its own default. LoadFormat resolves the face name to a number, converts the
 * stored point size and marks the format loaded; later calls leave it alone until that flag is
 * cleared.
 */
#include "chat/chat_format.h"

#include "config/user_config_manager.h"
#include "skin/font_faces.h"

#include <QGuiApplication>
#include <QPalette>

namespace jwtalk {
namespace {

int FallbackFace() {
  for (const char* name : {"tahoma", "SimSun"}) {
    const int face = skin::FindFaceIndex(QString::fromLatin1(name));
    // Index 0 counts as not found, so the search moves on to the next name.
    if (face > 0) {
      return face;
    }
  }
  return 0;
}

}  // namespace

// Adding 0.5 before the cast rounds non-negative sizes to the nearest: 10 points give 13.83, so 13
// pixels, which PixelsToPoints takes to 10.25 and so back to 10.
int PointsToPixels(int points) { return static_cast<int>(points * 4 / 3.0 + 0.5); }

int PixelsToPoints(int pixels) { return static_cast<int>(pixels * 3 * 0.25 + 0.5); }

uint32_t LinkInk() {
  // The palette needs a GUI application; without one the constant ink is returned.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
    return kLinkFormat.ink;
  }
  const QColor mark = QGuiApplication::palette().color(QPalette::Highlight);
  return static_cast<uint32_t>(mark.red()) | (static_cast<uint32_t>(mark.green()) << 8) |
         (static_cast<uint32_t>(mark.blue()) << 16);
}

void LoadFormat(UserConfigManager& config, ChatFormat& format, const ChatFormatDefaults& defaults) {
  if (format.loaded) {
    return;
  }
  const std::string prefix = defaults.prefix;
  std::string face;
  format.face = config.GetUserValue(prefix + "face", face)
                    ? skin::FindFaceIndex(QString::fromStdString(face))
                    : FallbackFace();
  int size = 0;
  format.height =
      config.GetUserValue(prefix + "size", size) ? PointsToPixels(size) : defaults.height;
  int64_t color = 0;
  const bool is_link = prefix == kLinkFormat.prefix;
  format.ink = config.GetUserValue(prefix + "color", color)
                   ? static_cast<uint32_t>(color) & 0xFFFFFF
                   : (is_link ? LinkInk() : defaults.ink);
  bool flag = false;
  format.bold = config.GetUserValue(prefix + "bold", flag) ? flag : defaults.bold;
  format.italic = config.GetUserValue(prefix + "italic", flag) ? flag : defaults.italic;
  format.loaded = true;
}

}  // namespace jwtalk
