#include "skin/framework_colors.h"

#include "skin/data_loader.h"
#include "skin/font_faces.h"
#include "skin/skin_loading.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QPalette>
#include <QTimer>

namespace skin {

namespace {

constexpr int kStandardFontHeight = 12;

// Re-applies the framework colours when the desktop theme changes, as the framework's skin
// function was run. Owned by the application object.
class ThemeChangeFilter final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Every window hears of one change: apply once, after they all have.
    if (event->type() == QEvent::ThemeChange && !pending_) {
      pending_ = true;
      QTimer::singleShot(0, this, [this] {
        pending_ = false;
        ApplyFrameworkColors();
      });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool pending_ = false;
};

void SetRole(QPalette& palette, QPalette::ColorRole role, const QColor& color) {
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, role, color);
  }
}

}  // namespace

std::optional<QColor> FindSkinColor(const std::string& key) {
  jwbase::DataLoader& loader = jwbase::GetDataLoader();
  const std::string* text = loader.Find(key);
  if (text == nullptr) {
    return std::nullopt;
  }
  // The leading "@" keeps the colour as written.
  const auto& entry = loader.Lookup("@" + *text, QColor());
  if (entry.state != jwbase::DataLoader::kFound) {
    return std::nullopt;
  }
  return entry.value;
}

void ApplyFrameworkColors() {
  if (qobject_cast<QApplication*>(QApplication::instance()) != nullptr) {
    const std::optional<QColor> face = FindSkinColor("ColorFace");
    const std::optional<QColor> menu = FindSkinColor("ColorMenu");
    const std::optional<QColor> mark = FindSkinColor("ColorMark");
    QPalette palette = QApplication::palette();
    if (face) {
      SetRole(palette, QPalette::Window, *face);
      SetRole(palette, QPalette::Button, *face);
    }
    if (mark) {
      SetRole(palette, QPalette::Highlight, *mark);
    }
    if (face || mark) {
      QApplication::setPalette(palette);
    }
    if (menu) {
      QPalette menu_palette = QApplication::palette("QMenu");
      SetRole(menu_palette, QPalette::Window, *menu);
      QApplication::setPalette(menu_palette, "QMenu");
    }
  }
  RunCallbacks(WhenSkinColorsApplied());
}

CallbackList& WhenSkinColorsApplied() {
  static CallbackList callbacks;
  return callbacks;
}

void InitDefaultSkinFont() {
  WhenColorizeChanged().push_back(OnColorizeChanged);
  WhenColorizeAnimated().push_back(OnColorizeAnimated);
  if (QApplication::instance() == nullptr) {
    return;  // no font or colours to set before the application exists
  }

  // Without tahoma (most Linux systems), the sans face: the one the font system puts in its
  // place wherever a window asks for tahoma itself, so that one window shows one kind of face.
  int face = FindFaceIndex(QStringLiteral("tahoma"));
  if (face < 1) {
    face = 2;
  }
  QFont font(FaceFamily(face));
  font.setPixelSize(kStandardFontHeight);
  QApplication::setFont(font);

  ApplyFrameworkColors();
  QApplication::instance()->installEventFilter(new ThemeChangeFilter(QApplication::instance()));
}

}  // namespace skin
