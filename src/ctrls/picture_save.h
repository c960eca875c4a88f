#pragma once

#include <QImage>
#include <QString>

#include <functional>

class QWidget;

namespace ctrls {

// The Save As question: answers the chosen path, or an empty text when the user cancelled.
// Tests replace it; the default is the desktop's file dialog.
using SaveFileQuestion = std::function<QString(QWidget* owner, const QString& folder,
                                               const QString& name, const QString& filters)>;
void SetSaveFileQuestion(SaveFileQuestion question);  // empty: the file dialog again

// The file name proposed for a picture: its base name (no folders) without the extension.
[[nodiscard]] QString ProposedPictureName(const QString& picture_name);

enum class PictureSaved { kCancelled, kSaved, kFailed };

// Saves `picture` where the user chooses, starting in the folder of the last save
// ("main.image-save-path" of the user's settings), with an encoder chosen by the extension
// (.png, .bmp, else JPEG at quality 100). `*ignore_presses` (the owner's) is set while the dialog
// is open. A failed save is logged and changes nothing, and an owner deleted while the dialog is
// open saves nothing (kCancelled) and leaves its flag alone.
PictureSaved SavePictureAs(QWidget* owner, const QImage& picture, const QString& picture_name,
                           bool* ignore_presses = nullptr);

}  // namespace ctrls
