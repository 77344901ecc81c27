#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

// The platform's open-file dialog for one group of file types.
class FilePicker {
public:
    virtual ~FilePicker() = default;
    // The chosen file's path; nothing when the dialog was cancelled.
    virtual QCoro::Task<std::optional<QString>> pickFile(QString groupLabel, QStringList extensions) = 0;
};

// The toolkit's open dialog, window-modal without blocking the event loop, a child of
// the program's window so that it opens in front of it.
class QtFilePicker final : public FilePicker {
public:
    explicit QtFilePicker(std::function<QWidget *()> parent);
    QCoro::Task<std::optional<QString>> pickFile(QString groupLabel, QStringList extensions) override;

    // "images (*.jpg *.png)"
    static QString nameFilter(const QString &groupLabel, const QStringList &extensions);

private:
    std::function<QWidget *()> parent_;
};
