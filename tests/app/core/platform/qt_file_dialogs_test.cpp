// The toolkit's save dialog as exports use it: the suffix of the file type is added
// to a typed name before the dialog checks for a file to replace.
#include "app/core/platform/qt_file_dialogs.h"
#include "app/core/platform/platform_layers.h"
#include "app/core/platform/window_manager.h"
#include "support/async.h"
#include "support/ui/ui_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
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

using QtFileDialogsWindow = UiFixture;

// The dialogs start-up builds, before the window exists: each dialog belongs to the
// program's window when it opens, so it comes up in front of it, on top of an
// always-on-top window too, and closes with it.
TEST_F(QtFileDialogsWindow, ASaveDialogIsAChildOfTheProgramWindowAndInFrontOfIt)
{
    QTemporaryDir dir;
    QtFileDialogs dialogs;
    auto manager = std::make_shared<QtWindowManager>();
    PlatformLayers layers = PlatformLayers::get();
    layers.windowManager = manager;
    PlatformLayers::install(layers);
    QWidget &programWindow = window();
    programWindow.setWindowFlag(Qt::FramelessWindowHint);
    manager->attach(&programWindow);
    programWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&programWindow));

    for (const bool onTop : {true, false}) {
        SCOPED_TRACE(onTop ? "always on top" : "normal");
        manager->setAlwaysOnTop(onTop);
        QCoro::Task<std::optional<QString>> asking = dialogs.getSaveFileName(QStringLiteral("page.md"), QStringLiteral("md"));
        QFileDialog *dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->parentWidget(), &programWindow);
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        ASSERT_NE(dialog->windowHandle(), nullptr);
        EXPECT_EQ(dialog->windowHandle()->transientParent(), programWindow.windowHandle());
        EXPECT_EQ(dialog->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint), onTop);
        typeAndSave(dialog, dir.path(), QStringLiteral("page"));
        EXPECT_EQ(awaitTask(std::move(asking)).value_or(QString()).toStdString(),
                  QDir(dir.path()).filePath(QStringLiteral("page.md")).toStdString());
    }
    manager->attach(nullptr);
}

} // namespace
