#include "ctrls/save_file_dialog.h"

#include <QFileDialog>

namespace ctrls {

QString AskSaveFile(QWidget* owner, const QString& title, const QString& folder,
                    const QString& name, const QString& filters, const QString& default_suffix) {
  // On the heap and deleted when it closes: a child of the owner, which may be deleted while the
  // dialog runs, must not be a local of this call. The owner's end takes it along, and its run
  // then answers Rejected.
  auto* dialog = new QFileDialog(owner, title, folder, filters);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setDefaultSuffix(default_suffix);
  if (!name.isEmpty()) {
    dialog->selectFile(name);
  }
  QString path;
  QObject::connect(dialog, &QFileDialog::fileSelected,
                   [&path](const QString& file) { path = file; });
  return dialog->exec() == QDialog::Accepted ? path : QString();
}

}  // namespace ctrls
