/*
 * Checks that deleting an account and asking for the image quota hand the caller's input to the
 * user repository and bring its answer back unchanged. The tests seed a shared fake, run the use
 * case's task with awaitTask, then compare the response with what the fake holds or recorded, so
 * seeding has to come before the call.
 */
#include "core/utils/errors.h"
#include "domain/usecases/auth/check_image_quotas_usecase.h"
#include "domain/usecases/auth/delete_account_usecase.h"
#include "fakes/fake_account_reposities.h"
#include "support/async.h"

#include <gtest/gtest.h>

namespace {

TEST(AccountUseCases, DeletionForwardsTheFieldsAsTypedAndAnswersTheRepository)
{
    auto users = std::make_shared<FakeUserReposity>();
    const User ada{.id = QStringLiteral("u1"), .username = QStringLiteral("ada"), .email = QStringLiteral("a@x.org")};
    users->accounts = {{ada, QStringLiteral("secret")}};
    users->localUsers = {ada};
    DeleteAccountUseCase useCase{users};

    struct Case {
        DeleteAccountParams params;
        bool deleted;
    };
    const Case cases[] = {
        {{}, false}, // nothing checked here: empty fields go on as they are
        {{QStringLiteral("u1"), QStringLiteral("ada"), QStringLiteral("a@x.org"), QStringLiteral("wrong")}, false},
        {{QStringLiteral("u1"), QStringLiteral(" ada "), QStringLiteral("a@x.org"), QStringLiteral(" secret")}, true},
    };
    // The cases share one fake, so their order counts: both refusals run while the account still
    // exists. The third succeeds although " ada " and " secret" carry blanks, and its deletion
    // empties localUsers for the check after the loop.
    for (const auto &c : cases) {
        const auto response = awaitTask(useCase.call(c.params));
        EXPECT_EQ(response.success, c.deleted);
        EXPECT_EQ(response.data, c.deleted);
        if (!c.deleted) {
            EXPECT_TRUE(response.failure);
        }
        const auto &sent = users->deletions.last();
        EXPECT_EQ(sent.userId, c.params.userId);
        EXPECT_EQ(sent.username, c.params.username);
        EXPECT_EQ(sent.email, c.params.email);
        EXPECT_EQ(sent.password, c.params.password);
    }
    EXPECT_TRUE(users->localUsers.isEmpty());
}

TEST(AccountUseCases, TheImageQuotaIsTheRepositorysAnswer)
{
    auto users = std::make_shared<FakeUserReposity>();
    users->quotas[QStringLiteral("u1")] = ImageQuota{.quotaUsed = 1024, .quotaTotal = 10485760};
    CheckImageQuotasUseCase useCase{users};

    EXPECT_EQ(awaitTask(useCase.call(QStringLiteral("u1"))).data, (ImageQuota{1024, 10485760}));
    EXPECT_EQ(awaitTask(useCase.call(QStringLiteral("u2"))).data, ImageQuota());

    // From here the fake throws instead of answering, and the exception has to come out of
    // awaitTask.
    users->throwIn(QStringLiteral("checkImageQuotas"), HttpError(QStringLiteral("offline")));
    EXPECT_THROW(awaitTask(useCase.call(QStringLiteral("u1"))), HttpError);
}

} // namespace
