#pragma once

#include "core/platform/file_dialogs.h"

#include <QPointer>
#include <functional>

class QFileDialog;
class QWidget;

// The toolkit's save and open dialogs, shown window-modal without blocking the event
// loop. Each is a child of the program's window, so it opens in front of it (an
// always-on-top window included) and is raised with it.
class QtFileDialogs final : public FileDialogs {
public:
    // The window the dialogs belong to, asked each time one opens (the window is made
    // after start-up builds this); by default the window of the installed window manager.
    explicit QtFileDialogs(std::function<QWidget *()> parent = &QtFileDialogs::programWindow);
    explicit QtFileDialogs(QWidget *parent);

    QCoro::Task<std::optional<QString>> getSaveFileName(QString suggestedName, QString extension) override;
    QCoro::Task<std::optional<QString>> pickFile(QString groupLabel, QStringList extensions) override;

    // The window attached to the installed window manager (null before it exists).
    static QWidget *programWindow();
    // A file dialog belonging to `owner`'s window (none: no owner), kept when closed. A
    // window manager keeps a dialog above its window; the flag keeps it there also where
    // the window itself stays on top of everything.
    static QFileDialog *dialogFor(QWidget *owner);
    // "images (*.jpg *.png)"
    static QString nameFilter(const QString &groupLabel, const QStringList &extensions);

private:
    QFileDialog *newDialog() const;
    // Opens the prepared dialog in front of its window and waits for its answer: the
    // first chosen file, nothing when cancelled or when the dialog went away meanwhile.
    static QCoro::Task<std::optional<QString>> answerOf(QPointer<QFileDialog> dialog);

    std::function<QWidget *()> parent_;
};
