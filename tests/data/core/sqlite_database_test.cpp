/*
 * Holds the SQL function contains(h, n) of a SqliteDatabase connection to the answers of SQLite's
 * own instr. The first two tests send pairs of texts, NULLs, numbers and blobs through
 * bothAnswers, which evaluates both functions on one row. The third uses the functions as WHERE
 * conditions on a table and compares the ids found. Each test works on a new database in a
 * temporary folder.
 */
#include "data/core/sqlite_database.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// contains() must answer as `instr(h, n) > 0` does, NULL included. Asked for both on one
// row so the two see the same values.
std::pair<std::optional<qint64>, std::optional<qint64>> bothAnswers(SqliteDatabase &db, const QString &from,
                                                                    const SqlParams &params = {})
{
    // The text in `from` becomes part of the SQL and must name its two values h and n; values from
    // a test's data go through `params` instead.
    SqliteStatement statement =
        db.prepare(QStringLiteral("SELECT contains(h, n), instr(h, n) > 0 FROM (SELECT %1)").arg(from));
    statement.bindAll(params);
    EXPECT_TRUE(statement.step());
    // The optionals keep NULL apart from 0, so a NULL from one function and a 0 from the other
    // count as a difference.
    return {statement.optionalInt64(0), statement.optionalInt64(1)};
}

TEST(SqliteContains, AgreesWithInstrOnTexts)
{
    QTemporaryDir dir;
    // Declared after `dir` so that it is destroyed first: the database is closed before its folder
    // is removed.
    SqliteDatabase db(dir.filePath(QStringLiteral("t.db")));
    struct Case {
        const char16_t *haystack;
        const char16_t *needle;
        // Spelled out for each pair, so a case also fails if both functions agree on a wrong
        // answer.
        bool found;
    };
    // Several pairs aim at a search that works on UTF-8 bytes. U+00E9 is C3 A9 and U+00A9 is C2
    // A9, so comparing only the last byte would report a match. U+4F60 and U+4F61 share E4 BD and
    // differ in the third byte.
    const Case cases[] = {
        {u"Lorem ipsum", u"ipsum", true},
        {u"Lorem ipsum", u"Ipsum", false}, // case matters
        {u"Lorem ipsum", u"lorem", false},
        {u"100% done", u"%", true},
        {u"100 done", u"%", false}, // no LIKE wildcards
        {u"snake_case", u"_", true},
        {u"snakecase", u"_", false},
        {u"snakecase", u"s_a", false},
        {u"写作很顺利", u"很顺", true},
        {u"写作很顺利", u"顺作", false},
        {u"写作很顺利", u"写作很顺利!", false}, // needle longer than the text
        {u"日a本", u"a", true},
        {u"café", u"é", true},
        {u"cafe\u0301", u"é", false}, // a decomposed é is another text
        {u"😀x😀", u"😀", true},      // four-byte characters
        {u"😀x😀", u"x😀", true},
        {u"\u00e9", u"\u00a9", false}, // same last byte, another character
        {u"\u4f60", u"\u4f61", false}, // same lead bytes, another character
        {u"the end", u"end", true},   // at the very end
        {u"abc", u"", true},          // an empty needle is found everywhere
        {u"", u"", true},
        {u"", u"a", false},
    };
    for (const Case &c : cases) {
        const QString haystack = QString::fromUtf16(c.haystack);
        const QString needle = QString::fromUtf16(c.needle);
        const auto [contains, instr] = bothAnswers(db, QStringLiteral("?1 AS h, ?2 AS n"), {haystack, needle});
        EXPECT_EQ(contains, instr) << haystack.toStdString() << " / " << needle.toStdString();
        EXPECT_EQ(contains, std::optional<qint64>(c.found ? 1 : 0))
            << haystack.toStdString() << " / " << needle.toStdString();
    }
}

TEST(SqliteContains, AgreesWithInstrOnNullsNumbersAndBlobs)
{
    QTemporaryDir dir;
    SqliteDatabase db(dir.filePath(QStringLiteral("t.db")));
    // Fixed SQL of this test only: each pair is a haystack and a needle expression.
    const char *cases[][2] = {
        {"NULL", "'a'"},          {"'a'", "NULL"},         {"NULL", "NULL"},         {"NULL", "''"},
        {"12345", "34"},          {"12345", "'6'"},        {"1.5", "'.'"},           {"x'00ff00'", "x'ff'"},
        {"x'00ff00'", "x'0000'"}, {"x'00ff00'", "x''"},    {"x''", "x'00'"},         {"x'616263'", "'b'"},
        {"'abc'", "x'62'"},       {"'a' || char(0) || 'b'", "char(0) || 'b'"}, {"x''", "''"},
    };
    // There is no expected column here: instr itself defines the answer for these types. For
    // example, the number 12345 is searched as the text "12345", so 34 is found in it.
    for (const auto &c : cases) {
        // The two-argument arg() fills both places in one pass, so the first expression is not
        // searched for a place marker.
        const auto [contains, instr] =
            bothAnswers(db, QStringLiteral("%1 AS h, %2 AS n").arg(QLatin1String(c[0]), QLatin1String(c[1])));
        EXPECT_EQ(contains, instr) << c[0] << " / " << c[1];
    }
}

TEST(SqliteContains, FindsTheSameRowsAsInstrInATable)
{
    QTemporaryDir dir;
    SqliteDatabase db(dir.filePath(QStringLiteral("t.db")));
    db.execute(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, body TEXT)"));
    const QString bodies[] = {QStringLiteral("写作很顺利"), QStringLiteral("Lorem_ipsum"), QString(),
                              QStringLiteral("50% off"), QStringLiteral("ipsum 写作")};
    for (int i = 0; i < 5; ++i) {
        SqliteStatement insert = db.prepare(QStringLiteral("INSERT INTO t (id, body) VALUES (?1, ?2)"));
        insert.bind(1, i);
        // A parameter left unbound is NULL in SQLite, so row 2 gets a NULL body. Both conditions
        // are then NULL for that row, and WHERE drops it.
        if (!bodies[i].isNull())
            insert.bind(2, bodies[i]);
        insert.run();
    }
    // Runs one condition with the needle bound as ?1. The fixed order by id makes the two result
    // lists comparable.
    auto ids = [&](const QString &where, const QString &needle) {
        QList<qint64> found;
        SqliteStatement select = db.prepare(QStringLiteral("SELECT id FROM t WHERE %1 ORDER BY id").arg(where));
        select.bind(1, needle);
        while (select.step())
            found.append(select.columnInt64(0));
        return found;
    };
    // The first needle is in rows 0 and 4, "_" only in row 1 and "%" only in row 3, as neither is
    // a wildcard. "IPSUM" is in none, so two empty lists are compared.
    for (const QString needle : {QStringLiteral("写作"), QStringLiteral("ipsum"), QStringLiteral("_"),
                                 QStringLiteral("%"), QStringLiteral("IPSUM")})
        EXPECT_EQ(ids(QStringLiteral("contains(body, ?1)"), needle), ids(QStringLiteral("instr(body, ?1) > 0"), needle))
            << needle.toStdString();
}

} // namespace
