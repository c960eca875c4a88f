/*
 * Saves a picture under a name and folder the user picks. AskFile sends the question to the
 * replaceable SaveFileQuestion if one is set, else to the desktop dialog, and the extension of the
 * answer selects both the encoder and the pixel format. The dialog runs an event loop inside the
 * call, so objects of the caller may be deleted before it returns. The folder is written back to
 * the settings only after a successful write.
 */
#include "ctrls/picture_save.h"

#include "config/config_impl.h"
#include "ctrls/save_file_dialog.h"

#include <QDebug>
#include <QFileInfo>
#include <QImageWriter>
#include <QPointer>
#include <QWidget>

namespace ctrls {
namespace {

// A function-local static is built on first use, so a call to SetSaveFileQuestion during start-up
// finds it ready.
SaveFileQuestion& Question() {
  static SaveFileQuestion question;
  return question;
}

QString AskFile(QWidget* owner, const QString& folder, const QString& name,
                const QString& filters) {
  if (const SaveFileQuestion& question = Question()) {
    return question(owner, folder, name, filters);
  }
  return AskSaveFile(owner, QString(), folder, name, filters, QStringLiteral("jpg"));
}

}  // namespace

void SetSaveFileQuestion(SaveFileQuestion question) { Question() = std::move(question); }

QString ProposedPictureName(const QString& picture_name) {
  // Only the name: a picture named after a path must not point the dialog elsewhere.
  const QString base = QFileInfo(picture_name).fileName();
  // Only the last extension goes: "trips/lake.old.png" becomes "lake.old", and a name without a
  // dot stays whole. ".png" gives an empty name, and the dialog then opens with no file
  // preselected.
  const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? base : base.left(dot);
}

PictureSaved SavePictureAs(QWidget* owner, const QImage& picture, const QString& picture_name,
                           bool* ignore_presses) {
  jwbase::ConfigImpl& config = jwbase::UserConfig();
  const QString folder = QString::fromStdString(config.GetString("main.image-save-path"));
  const QString filters =
      QStringLiteral("JPG(.jpg) (*.jpg *.jpeg);;PNG(.png) (*.png);;BMP(.bmp) (*.bmp)");
  // The viewer that shows the picture may go while the dialog is open: what is saved is taken
  // now, and the viewer's flag is touched again only while the viewer still exists.
  const QImage shown = picture;
  const QPointer<QWidget> owner_alive(owner);
  if (ignore_presses != nullptr) *ignore_presses = true;
  const QString path = AskFile(owner, folder, ProposedPictureName(picture_name), filters);
  // A QPointer is also null when no owner was passed, so the first test keeps an ownerless save
  // from counting as cancelled.
  if (owner != nullptr && owner_alive.isNull()) {
    return PictureSaved::kCancelled;
  }
  if (ignore_presses != nullptr) *ignore_presses = false;
  if (path.isEmpty()) {
    return PictureSaved::kCancelled;
  }
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  const QString extension = dot < 0 ? QString() : path.mid(dot).toLower();
  QImageWriter writer(path);
  QImage image;
  if (extension == QLatin1String(".png")) {
    writer.setFormat("png");
    image = shown.convertToFormat(QImage::Format_ARGB32);
  } else if (extension == QLatin1String(".bmp")) {
    writer.setFormat("bmp");
    image = shown.convertToFormat(QImage::Format_RGB888);
  } else {
    writer.setFormat("jpeg");
    writer.setQuality(100);
    image = shown.convertToFormat(QImage::Format_RGB32);
  }
  if (!writer.write(image)) {
    qWarning().noquote() << "picture save: could not write" << QFileInfo(path).fileName() << ":"
                         << writer.errorString();
    return PictureSaved::kFailed;
  }
  config.SetValue("main.image-save-path", QFileInfo(path).absolutePath().toStdString());
  return PictureSaved::kSaved;
}

}  // namespace ctrls
