#pragma once

#include "core/platform/file_dialogs.h"

#include <QList>

// Answers save dialogs with a prepared path (or a cancel) and open dialogs with the next
// queued path (none left: the user cancelled), and records what each was asked.
class FakeFileDialogs final : public FileDialogs {
public:
    struct Request {
        QString suggestedName;
        QString extension;
    };
    struct Offer {
        QString groupLabel;
        QStringList extensions;
    };
    QCoro::Task<std::optional<QString>> getSaveFileName(QString suggestedName, QString extension) override
    {
        requests.append({suggestedName, extension});
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> pickFile(QString groupLabel, QStringList extensions) override
    {
        offers.append({groupLabel, extensions});
        if (answers.isEmpty())
            co_return std::nullopt;
        co_return answers.takeFirst();
    }

    // The save dialog's answer, given to every request.
    std::optional<QString> answer;
    QList<Request> requests;
    // The open dialog's answers, one per pick.
    QList<std::optional<QString>> answers;
    QList<Offer> offers;
};
