#pragma once

#include "core/platform/file_dialogs.h"

#include <QList>

// Answers save dialogs with a prepared path (or a cancel) and records what was asked.
class FakeFileDialogs final : public FileDialogs {
public:
    struct Request {
        QString suggestedName;
        QString extension;
    };
    QCoro::Task<std::optional<QString>> getSaveFileName(QString suggestedName, QString extension) override
    {
        requests.append({suggestedName, extension});
        co_return answer;
    }
    std::optional<QString> answer;
    QList<Request> requests;
};
