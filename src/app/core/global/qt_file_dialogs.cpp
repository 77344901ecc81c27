#include "app/core/global/qt_file_dialogs.h"

#include <QCoroSignal>
#include <QFileDialog>
#include <QPointer>

QCoro::Task<std::optional<QString>> QtFileDialogs::getSaveFileName(QString suggestedName, QString extension)
{
    QPointer<QFileDialog> dialog = new QFileDialog(parent_);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("*.") + extension);
    // The suffix is added before the dialog asks about replacing a file, so no file
    // the user did not confirm is overwritten.
    dialog->setDefaultSuffix(extension);
    dialog->selectFile(suggestedName);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    std::optional<QString> path;
    if (dialog && result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
        path = dialog->selectedFiles().constFirst();
    if (dialog)
        dialog->deleteLater();
    co_return path;
}
