/*
 * Shows an open-file dialog without blocking and resumes the caller with the chosen path, or with
 * nothing, once it finishes.
 */
#include "app/core/platform/file_picker.h"

#include "app/core/global/qt_file_dialogs.h"

#include <QCoroSignal>
#include <QFileDialog>
#include <QPointer>

QtFilePicker::QtFilePicker(std::function<QWidget *()> parent) : parent_(std::move(parent)) {}

QString QtFilePicker::nameFilter(const QString &groupLabel, const QStringList &extensions)
{
    QStringList patterns;
    for (const QString &extension : extensions)
        patterns.append(QStringLiteral("*.") + extension);
    return groupLabel + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

QCoro::Task<std::optional<QString>> QtFilePicker::pickFile(QString groupLabel, QStringList extensions)
{
    // The owner window may be destroyed during the wait and take the dialog with it; the pointer
    // then turns null, which the checks after the co_await rely on.
    QPointer<QFileDialog> dialog = QtFileDialogs::dialogFor(parent_ ? parent_() : QtFileDialogs::programWindow());
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(nameFilter(groupLabel, extensions));
    dialog->open();
    dialog->raise();
    dialog->activateWindow();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    std::optional<QString> path;
    if (dialog && result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
        path = dialog->selectedFiles().constFirst();
    // The coroutine may resume inside the dialog's own finished signal, so deletion is left to the
    // event loop.
    if (dialog)
        dialog->deleteLater();
    co_return path;
}
