#include "app/core/platform/qt_file_dialogs.h"

#include "app/core/platform/platform_layers.h"
#include "app/core/platform/window_manager.h"

#include <QApplication>
#include <QCoroSignal>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QPointer>
#include <QWindow>

namespace {

// The dialog's dates in the interface's language (QLocale's default follows it): the
// toolkit's model writes them in the system's.
class DatesInTheLanguage final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole && index.column() == dateColumn)
            if (const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel()))
                return QLocale().toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
        return QIdentityProxyModel::data(index, role);
    }

private:
    static constexpr int dateColumn = 3;
};

} // namespace

QtFileDialogs::QtFileDialogs(std::function<QWidget *()> parent) : parent_(std::move(parent)) {}

QtFileDialogs::QtFileDialogs(QWidget *parent)
    : parent_([window = QPointer<QWidget>(parent)]() -> QWidget * { return window; })
{
}

QWidget *QtFileDialogs::programWindow()
{
    if (auto *manager = dynamic_cast<QtWindowManager *>(PlatformLayers::get().windowManager.get()))
        if (QWidget *window = manager->window())
            return window;
    return nullptr;
}

QFileDialog *QtFileDialogs::dialogFor(QWidget *owner)
{
    if (owner)
        owner = owner->window();
    auto *dialog = new QFileDialog(owner);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setProxyModel(new DatesInTheLanguage(dialog));
    const QWindow *handle = owner ? owner->windowHandle() : nullptr;
    const Qt::WindowFlags ownerFlags = handle ? handle->flags() : owner ? owner->windowFlags() : Qt::WindowFlags();
    if (ownerFlags.testFlag(Qt::WindowStaysOnTopHint))
        dialog->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (owner) {
        // The dialog had the keys: when it closes they go back to its window. Without a
        // window manager (or with one that does not activate the dialog's parent) nothing
        // else does, and the X server would send the keys to the window under the pointer
        // while Qt takes no widget of it for focused: Escape and every shortcut dead, a
        // space pressing the button that opened the dialog.
        QObject::connect(dialog, &QDialog::finished, owner, [owner = QPointer<QWidget>(owner), dialog] {
            const QWidget *active = QApplication::activeWindow();
            if (!owner || !owner->isVisible() || owner->isMinimized() || (active && active != dialog))
                return;
            // A name typed and confirmed with Enter leaves the name field's completion
            // list open a moment longer; while a list is open Qt takes no window for
            // activated, and nothing would activate it afterwards. The window beneath
            // was blocked by the dialog: every list open now is the dialog's.
            for (int i = 0; i < 8 && QApplication::activePopupWidget(); ++i)
                QApplication::activePopupWidget()->close();
            owner->activateWindow();
        });
    }
    return dialog;
}

QString QtFileDialogs::nameFilter(const QString &groupLabel, const QStringList &extensions)
{
    QStringList patterns;
    for (const QString &extension : extensions)
        patterns.append(QStringLiteral("*.") + extension);
    return groupLabel + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

QFileDialog *QtFileDialogs::newDialog() const
{
    return dialogFor(parent_ ? parent_() : programWindow());
}

QCoro::Task<std::optional<QString>> QtFileDialogs::answerOf(QPointer<QFileDialog> dialog)
{
    dialog->open();
    dialog->raise();
    dialog->activateWindow();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    std::optional<QString> path;
    if (dialog && result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
        path = dialog->selectedFiles().constFirst();
    if (dialog)
        dialog->deleteLater();
    co_return path;
}

QCoro::Task<std::optional<QString>> QtFileDialogs::getSaveFileName(QString suggestedName, QString extension)
{
    QPointer<QFileDialog> dialog = newDialog();
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("*.") + extension);
    // The suffix is added before the dialog asks about replacing a file, so no file
    // the user did not confirm is overwritten.
    dialog->setDefaultSuffix(extension);
    dialog->selectFile(suggestedName);
    co_return co_await answerOf(dialog);
}

QCoro::Task<std::optional<QString>> QtFileDialogs::pickFile(QString groupLabel, QStringList extensions)
{
    QPointer<QFileDialog> dialog = newDialog();
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(nameFilter(groupLabel, extensions));
    co_return co_await answerOf(dialog);
}
