/*
 * Checks that the used and total image quota are read from a bare or wrapped JSON object, with a
 * missing or null size giving 0 and a malformed one a FormatError.
 */
#include "data/models/image_quota_model.h"

#include "model_json_test_support.h"

#include <gtest/gtest.h>

namespace {

using modeltest::parse;

TEST(ImageQuotaJson, ReadsTheTwoSizesAndIgnoresTheRest)
{
    // Sizes are 64-bit: 10737418240 in the first row does not fit in 32 bits.
    struct Case {
        const char *json;
        qint64 used;
        qint64 total;
    };
    const Case cases[] = {
        {R"({"success": true, "data": {"quotaUsed": 1024, "quotaTotal": 10737418240, "plan": "free"}})", 1024,
         10737418240},
        {R"({"quotaUsed": 5})", 5, 0},
        {R"({"quotaUsed": null, "quotaTotal": 7})", 0, 7},
        {R"({})", 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(ImageQuotaModel::fromJson(parse(c.json)), (ImageQuota{.quotaUsed = c.used, .quotaTotal = c.total}));
    }
    // A numeric string and a fraction are refused instead of being converted.
    for (const char *json : {R"({"quotaUsed": "1"})", R"({"quotaTotal": 1.5})", R"({"data": null})"}) {
        SCOPED_TRACE(json);
        EXPECT_THROW(ImageQuotaModel::fromJson(parse(json)), FormatError);
    }
}

} // namespace
