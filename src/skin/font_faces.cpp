/*
 * Translates between face numbers and font family names. Both directions index
 * QFontDatabase::families() with the same offset, so a number of 4 or more from FindFaceIndex
 * leads FaceFamily back to that family while the installed list stays unchanged.
 */
#include "skin/font_faces.h"

#include "skin/framework_styles.h"

#include <QFontDatabase>
#include <QGuiApplication>

namespace skin {

namespace {

constexpr int kFirstInstalledFace = 4;

}  // namespace

QString FaceFamily(int face) {
  switch (face) {
    case 1:
      return QStringLiteral("Serif");
    case 2:
      return QStringLiteral("Sans Serif");
    case 3:
      return QStringLiteral("Monospace");
    default:
      break;
  }
  if (face >= kFirstInstalledFace && QGuiApplication::instance() != nullptr) {
    const QStringList families = QFontDatabase::families();
    // Face 6 reads families[2]; a number past the end falls back to the standard family.
    if (face - kFirstInstalledFace < families.size()) {
      return families[face - kFirstInstalledFace];
    }
  }
  return StandardFont().family();
}

int FindFaceIndex(const QString& name) {
  if (QGuiApplication::instance() == nullptr) {
    return 0;
  }
  const QStringList families = QFontDatabase::families();
  for (int i = 0; i < families.size(); ++i) {
    if (families[i].compare(name, Qt::CaseInsensitive) == 0) {
      return i + kFirstInstalledFace;
    }
  }
  return 0;
}

}  // namespace skin
