#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

// The platform's native file dialogs: where to save a file, which file to open.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // Asks where to save. `extension` ("md", "zip") is the one file type offered and
    // is added to a chosen name that lacks it before the dialog confirms an
    // overwrite, so the answer always ends with "." + extension. Nothing when cancelled.
    virtual QCoro::Task<std::optional<QString>> getSaveFileName(QString suggestedName, QString extension) = 0;
    // Asks for one existing file, offering one type group: its label ("fonts") and its
    // extensions without the dot ("ttf"). Nothing when the user cancels.
    virtual QCoro::Task<std::optional<QString>> pickFile(QString groupLabel, QStringList extensions) = 0;
};
