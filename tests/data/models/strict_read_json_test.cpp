/*
 * Fixes the rules of JsonReader, which the model tests in this directory rely on. A missing or
 * null key gives the caller's default or none, a value of the right type is returned, and other
 * values throw FormatError without any conversion. The first two tests are tables run by a loop,
 * so a new rule can be added as a row. The last two cover unwrapping an envelope and the wording
 * of the error.
 */
#include "data/core/json_reader.h"

#include "model_json_test_support.h"

#include <gtest/gtest.h>
#include <functional>

namespace {

using modeltest::parse;

// One key read from {"v": ...}: what comes out as text, or that the read throws.
struct ReadCase {
    const char *json;
    // Turns the result into text, which lets one table hold reads of different types.
    std::function<QString(const JsonReader &)> read;
    const char *expected; // nullptr: throws FormatError
};

// Takes 64 bits so that the int reads and the wide ones can share it without narrowing.
QString num(qint64 n) { return QString::number(n); }
QString flag(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

TEST(StrictJsonRead, GivesTheDefaultForMissingOrNullAndThrowsOnAnyOtherType)
{
    // The defaults here and below (-1, 0.5, true) differ from a type's zero value, so a returned
    // default cannot be mistaken for a value that was merely left at zero.
    const auto text = [](const JsonReader &r) { return r.text("v", QStringLiteral("dflt")); };
    // The template argument sets the range: as an int, 3000000000 is above 2147483647 and throws,
    // while the wide read below returns it.
    const auto integer = [](const JsonReader &r) { return num(r.integer<int>("v", -1)); };
    const auto wide = [](const JsonReader &r) { return num(r.integer("v")); };
    const auto real = [](const JsonReader &r) { return QString::number(r.real("v", 0.5)); };
    const auto boolean = [](const JsonReader &r) { return flag(r.boolean("v", true)); };
    // Objects and arrays are shown by their number of entries, which keeps an empty one ("0")
    // apart from an absent one ("none").
    const auto object = [](const JsonReader &r) {
        const auto o = r.object("v");
        return o ? QString::number(o->size()) : QStringLiteral("none");
    };
    const auto array = [](const JsonReader &r) {
        const auto a = r.array("v");
        return a ? QString::number(a->size()) : QStringLiteral("none");
    };
    // Unlike text(), this read tells a missing key from an empty string: the first gives "none",
    // the second "".
    const auto optionalText = [](const JsonReader &r) { return r.optionalText("v").value_or(QStringLiteral("none")); };

    // An integer is judged by its value, not its spelling: 2.0 gives 2 and 1e3 gives 1000, while
    // 1.5 has a fraction and 1e30 does not fit in 64 bits. 9007199254740993 is 2^53 + 1; going
    // through a double would turn it into 9007199254740992. Look-alikes are refused too: 0 is not
    // false and "5" is not 5.
    const ReadCase cases[] = {
        {R"({})", text, "dflt"},
        {R"({"v": null})", text, "dflt"},
        {R"({"v": ""})", text, ""},
        {R"({"v": "x"})", text, "x"},
        {R"({"v": 5})", text, nullptr},
        {R"({"v": false})", text, nullptr},
        {R"({"v": ["x"]})", text, nullptr},
        {R"({})", optionalText, "none"},
        {R"({"v": ""})", optionalText, ""},
        {R"({"v": 1})", optionalText, nullptr},

        {R"({})", integer, "-1"},
        {R"({"v": null})", integer, "-1"},
        {R"({"v": 7})", integer, "7"},
        {R"({"v": -7})", integer, "-7"},
        {R"({"v": 2.0})", integer, "2"},
        {R"({"v": 1e3})", integer, "1000"},
        {R"({"v": 1.5})", integer, nullptr},
        {R"({"v": "5"})", integer, nullptr},
        {R"({"v": true})", integer, nullptr},
        {R"({"v": 3000000000})", integer, nullptr}, // beyond an int field
        {R"({"v": 3000000000})", wide, "3000000000"},
        {R"({"v": 9007199254740993})", wide, "9007199254740993"}, // exact beyond a double's 53 bits
        {R"({"v": 1e30})", wide, nullptr},

        {R"({})", real, "0.5"},
        {R"({"v": 400})", real, "400"},
        {R"({"v": 12.25})", real, "12.25"},
        {R"({"v": "1"})", real, nullptr},

        {R"({})", boolean, "true"},
        {R"({"v": null})", boolean, "true"},
        {R"({"v": false})", boolean, "false"},
        {R"({"v": 0})", boolean, nullptr},
        {R"({"v": "false"})", boolean, nullptr},

        {R"({})", object, "none"},
        {R"({"v": {"a": 1}})", object, "1"},
        {R"({"v": []})", object, nullptr},
        {R"({"v": "id"})", object, nullptr},
        {R"({"v": null})", array, "none"},
        {R"({"v": [1, 2]})", array, "2"},
        {R"({"v": {}})", array, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        const JsonReader r(parse(c.json), QStringLiteral("Test"));
        // A null pointer marks a row that must throw; an empty string is an ordinary expected
        // result.
        if (c.expected) {
            EXPECT_EQ(c.read(r), QString::fromUtf8(c.expected));
        } else {
            EXPECT_THROW(c.read(r), FormatError);
        }
    }
}

TEST(StrictJsonRead, ReadsIso8601DatesAndRejectsAnythingElse)
{
    struct Case {
        const char *json;
        std::optional<DateTime> expected;
        // A separate flag is needed because an empty expected date already means that the key was
        // missing or null.
        bool throws = false;
    };
    // A time with an offset is converted to UTC: 22:03:02 at +08:00 is 14:03:02 UTC. Without a
    // suffix the time is local. An empty string is an error and not an absent date, month 13 is
    // refused instead of rolling over into the next year, and a count of milliseconds is not taken
    // as a date.
    const Case cases[] = {
        {R"({})", std::nullopt},
        {R"({"v": null})", std::nullopt},
        {R"({"v": "2024-05-06T14:03:02.123Z"})", DateTime::utc(2024, 5, 6, 14, 3, 2, 123)},
        {R"({"v": "2024-05-06T14:03:02.123456Z"})", DateTime::utc(2024, 5, 6, 14, 3, 2, 123, 456)},
        {R"({"v": "2024-05-06T22:03:02.000+08:00"})", DateTime::utc(2024, 5, 6, 14, 3, 2)},
        {R"({"v": "2024-05-06T14:03:02.123456"})", DateTime::local(2024, 5, 6, 14, 3, 2, 123, 456)},
        {R"({"v": "yesterday"})", std::nullopt, true},
        {R"({"v": ""})", std::nullopt, true},
        {R"({"v": "2024-13-01T00:00:00.000"})", std::nullopt, true},
        {R"({"v": 1714996982123})", std::nullopt, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        const JsonReader r(parse(c.json), QStringLiteral("Test"));
        if (c.throws) {
            EXPECT_THROW(r.date("v"), FormatError);
            continue;
        }
        const auto got = r.date("v");
        EXPECT_EQ(got, c.expected);
        // Whether the time is UTC or local is checked on its own, and only when both dates exist,
        // since the comparison looks inside them.
        if (got && c.expected) {
            EXPECT_EQ(got->isUtc(), c.expected->isUtc());
        }
    }
}

TEST(StrictJsonRead, UnwrapsTheDataOfAnEnvelopeOnlyWhenItIsAnObject)
{
    // Without a data key the object comes back unchanged.
    const QJsonObject plain = parse(R"({"_id": "a"})");
    EXPECT_EQ(JsonReader::unwrapData(plain, QStringLiteral("T")), plain);
    EXPECT_EQ(JsonReader::unwrapData(parse(R"({"success": true, "message": "", "data": {"_id": "b"}})"),
                                     QStringLiteral("T")),
              parse(R"({"_id": "b"})"));
    // Once the data key is present it has to hold an object. Even null is refused here, although
    // the reads above treat a null value as missing.
    for (const char *json : {R"({"data": null})", R"({"data": []})", R"({"data": "b"})", R"({"data": 1})"}) {
        SCOPED_TRACE(json);
        EXPECT_THROW(JsonReader::unwrapData(parse(json), QStringLiteral("T")), FormatError);
    }
}

TEST(StrictJsonRead, NamesTheRecordKeyAndTypesInItsError)
{
    const JsonReader r(parse(R"({"order": "3"})"), QStringLiteral("Page"));
    // Caught by hand because the message is compared, not just the type. If nothing is thrown,
    // FAIL() ends the test.
    try {
        r.integer<int>("order", -1);
        FAIL() << "no error";
    } catch (const FormatError &e) {
        // The message joins the name given to the reader, the key, the wanted type and the type
        // found.
        EXPECT_EQ(e.message(), QStringLiteral("Page.order: expected an integer, got a string"));
    }
}

} // namespace
