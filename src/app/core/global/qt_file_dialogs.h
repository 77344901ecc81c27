#pragma once

#include "core/platform/file_dialogs.h"

class QWidget;

// The toolkit's save dialog, shown window-modal without blocking the event loop.
class QtFileDialogs final : public FileDialogs {
public:
    explicit QtFileDialogs(QWidget *parent = nullptr) : parent_(parent) {}
    QCoro::Task<std::optional<QString>> getSaveFileName(QString suggestedName, QString extension) override;

private:
    QWidget *parent_;
};
