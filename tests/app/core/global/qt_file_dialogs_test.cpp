// The toolkit's save dialog as exports use it: the suffix of the file type is added
// to a typed name before the dialog checks for a file to replace.
#include "app/core/global/qt_file_dialogs.h"
#include "support/async.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QFileDialog *openDialog()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QFileDialog *>(w); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Types a name into the open dialog and confirms it.
void typeAndSave(QFileDialog *dialog, const QString &folder, const QString &typed)
{
    dialog->setDirectory(folder);
    dialog->selectFile(typed);
    // What the Save button does (QFileDialog's own accept is not public).
    static_cast<QDialog *>(dialog)->accept();
}

TEST(QtFileDialogs, AddsTheSuffixOfTheFileTypeToATypedName)
{
    QTemporaryDir dir;
    struct Case {
        const char *typed;
        const char *extension;
        const char *saved;
    };
    const Case cases[] = {
        {"chapter", "md", "chapter.md"},
        {"book", "zip", "book.zip"},
        {"book.zip", "zip", "book.zip"},
        {"notes 笔记", "md", "notes 笔记.md"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        QtFileDialogs dialogs;
        QCoro::Task<std::optional<QString>> asking =
            dialogs.getSaveFileName(QStringLiteral("suggested.") + QLatin1String(c.extension), QLatin1String(c.extension));
        QFileDialog *dialog = openDialog();
        ASSERT_NE(dialog, nullptr) << "no save dialog is shown";
        typeAndSave(dialog, dir.path(), QString::fromUtf8(c.typed));
        const std::optional<QString> path = awaitTask(std::move(asking));
        ASSERT_TRUE(path);
        EXPECT_EQ(path->toStdString(), QDir(dir.path()).filePath(QString::fromUtf8(c.saved)).toStdString());
    }
}

TEST(QtFileDialogs, AsksBeforeReplacingTheSuffixedFile)
{
    QTemporaryDir dir;
    const QString existing = QDir(dir.path()).filePath(QStringLiteral("book.zip"));
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("earlier export");
    file.close();

    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        SCOPED_TRACE(answer == QMessageBox::Yes ? "replace" : "keep");
        QtFileDialogs dialogs;
        QCoro::Task<std::optional<QString>> asking = dialogs.getSaveFileName(QStringLiteral("x.zip"), QStringLiteral("zip"));
        QFileDialog *dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        // The question is modal: answer it from the event loop it runs.
        QString question;
        QTimer::singleShot(0, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                    question = box->text();
                    box->button(answer)->click();
                    return;
                }
            }
        });
        typeAndSave(dialog, dir.path(), QStringLiteral("book"));
        EXPECT_TRUE(question.contains(QStringLiteral("book.zip"))) << question.toStdString();
        if (answer == QMessageBox::No) {
            // Not confirmed: the dialog stays open; the user then cancels it.
            EXPECT_TRUE(dialog->isVisible());
            dialog->reject();
            EXPECT_EQ(awaitTask(std::move(asking)), std::nullopt);
        } else {
            EXPECT_EQ(awaitTask(std::move(asking)).value_or(QString()).toStdString(), existing.toStdString());
        }
    }
}

} // namespace
