#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

// The platform's native file dialogs.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // Asks where to save. `extension` ("md", "zip") is the one file type offered and
    // is added to a chosen name that lacks it before the dialog confirms an
    // overwrite, so the answer always ends with "." + extension. Nothing when cancelled.
    virtual QCoro::Task<std::optional<QString>> getSaveFileName(QString suggestedName, QString extension) = 0;
};
