/*
 * Keeps marathons in a list and lets tests hold or fail the calls that change it. create stores
 * before its wait and update after it, so a held create is already visible while a held update is
 * not.
 */
#pragma once

// An in-memory writing-marathon repository standing for the server.

#include "core/utils/object_id.h"
#include "domain/reposities/writing_marathon_reposity.h"
#include "fakes/fake_reposity_controls.h"

#include <QList>

class FakeWritingMarathonReposity final : public WritingMarathonReposity, public FakeReposityControls {
public:
    QList<WritingMarathon> serverMarathons;
    // Every marathon handed to update, in order.
    QList<WritingMarathon> updates;

    QCoro::Task<DataResponse<WritingMarathon>> create(WritingMarathon marathon) override
    {
        if (enter(QStringLiteral("create")))
            co_return refused<WritingMarathon>();
        // Replaces any id the caller set, so the answer must be read to learn the real one.
        marathon.id = ObjectId::generate();
        serverMarathons.append(marathon);
        co_await inFlight(QStringLiteral("create"));
        co_return DataResponse<WritingMarathon>::ok(marathon);
    }

    QCoro::Task<DataResponse<WritingMarathon>> update(WritingMarathon marathon) override
    {
        if (enter(QStringLiteral("update")))
            co_return refused<WritingMarathon>();
        // Recorded before the search, so updates of unknown marathons are listed too.
        updates.append(marathon);
        co_await inFlight(QStringLiteral("update"));
        for (auto &m : serverMarathons)
            if (m.id == marathon.id) {
                // The whole entry is overwritten, not merged. An id that is not in the list ends
                // in the 404 failure below and adds nothing.
                m = marathon;
                co_return DataResponse<WritingMarathon>::ok(marathon);
            }
        co_return DataResponse<WritingMarathon>::fail(
            makeFailure({.message = QStringLiteral("marathon not found"), .errorCode = 404}));
    }
};
