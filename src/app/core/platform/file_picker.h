#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

// The platform's open-file dialog.
class FilePicker {
public:
    virtual ~FilePicker() = default;
    // Asks for one existing file, offering one type group: its label ("fonts") and its
    // extensions without the dot ("ttf"). Nothing when the user cancels.
    virtual QCoro::Task<std::optional<QString>> pickFile(QString groupLabel, QStringList extensions) = 0;
};

// The toolkit's open dialog, window-modal without blocking the event loop, a child of
// the program's window so it opens in front of it (an always-on-top window included).
class QtFilePicker final : public FilePicker {
public:
    // The window the dialog belongs to, asked each time one opens; by default the
    // window of the installed window manager.
    explicit QtFilePicker(std::function<QWidget *()> parent = {});

    QCoro::Task<std::optional<QString>> pickFile(QString groupLabel, QStringList extensions) override;

    // "images (*.jpg *.png)"
    static QString nameFilter(const QString &groupLabel, const QStringList &extensions);

private:
    std::function<QWidget *()> parent_;
};
