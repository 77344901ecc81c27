/*
 * Pins the defaults of the response, failure and parameter types, then runs a small use case
 * through a reference to its base class. The defaults matter because callers name only the fields
 * they change.
 */
#include "domain/core/data_response.h"
#include "domain/core/params.h"
#include "domain/core/usecase.h"
#include "support/async.h"

#include <gtest/gtest.h>

namespace {

TEST(CoreTypes, ResponsesFailuresAndParamsHaveTheirDefaults)
{
    // Called without a value, ok() reports success with data absent, so success alone does not
    // promise a value.
    const auto ok = DataResponse<Page>::ok();
    EXPECT_TRUE(ok.success);
    EXPECT_FALSE(ok.failure);
    EXPECT_FALSE(ok.data.has_value());

    const Failure none;
    EXPECT_EQ(none.message, QString());
    EXPECT_EQ(none.errorCode, 0);
    EXPECT_FALSE(none.error);
    EXPECT_TRUE(none.stackTrace.isEmpty());
    EXPECT_EQ(none.type, ErrorType::common);

    // The total is independent of the slice: no items here, yet 12 overall.
    const DataListResult<Page> emptySlice{.items = {}, .total = 12};
    EXPECT_TRUE(emptySlice.items.isEmpty());
    EXPECT_EQ(emptySlice.total, 12);

    const WritingItemParams params{.type = WritingItemType::page};
    EXPECT_EQ(params.id, QString());
    // A caller that does not mention the flag gets a soft delete.
    EXPECT_TRUE(params.isSoftDelete);
    const PageListParams list;
    EXPECT_EQ(list.limit, 10);
    EXPECT_EQ(list.offset, 0);

    const auto failed = DataResponse<bool>::fail(makeFailure({.message = QStringLiteral("no"), .errorCode = 3}), false);
    EXPECT_FALSE(failed.success);
    EXPECT_EQ(failed.failure->errorCode, 3);
    // Data is an optional, and an empty one would not equal false. This shows that the fallback
    // value was really stored.
    EXPECT_EQ(failed.data, false);
}

class EchoUseCase final : public UseCase<QString, ExportParams> {
public:
    // Taking params by value keeps them in the coroutine frame, so the temporary passed by the
    // test below may end before the task does.
    QCoro::Task<DataResponse<QString>> call(ExportParams params) override
    {
        co_return DataResponse<QString>::ok(params.id);
    }
};

TEST(CoreTypes, AUseCaseIsCalledThroughItsBase)
{
    EchoUseCase echo;
    UseCase<QString, ExportParams> &base = echo;
    const auto response = awaitTask(base.call(ExportParams{.id = QStringLiteral("p1")}));
    EXPECT_EQ(response.data, QStringLiteral("p1"));
}

} // namespace
