#pragma once

#include "app/core/platform/file_picker.h"

#include <QList>

// Answers each pick with the next queued path (nothing: the user cancelled) and records
// what was offered.
class FakeFilePicker final : public FilePicker {
public:
    struct Offer {
        QString groupLabel;
        QStringList extensions;
    };
    QList<std::optional<QString>> answers;
    QList<Offer> offers;

    QCoro::Task<std::optional<QString>> pickFile(QString groupLabel, QStringList extensions) override
    {
        offers.append({groupLabel, extensions});
        if (answers.isEmpty())
            co_return std::nullopt;
        co_return answers.takeFirst();
    }
};
