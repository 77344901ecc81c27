#include "data/core/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

TEST(OrderedJsonTest, WritesObjectsInInsertionOrderAndKeepsIntegersApartFromReals)
{
    OrderedJsonObject body{{QStringLiteral("z"), 1}, {QStringLiteral("a"), 1.0}, {QStringLiteral("m"), 2.5}};
    body.insert(QStringLiteral("z"), qint64(3)); // replaced in place
    body.insert(QStringLiteral("list"), OrderedJsonArray{true, nullptr, QStringLiteral("x")});
    EXPECT_EQ(body.toJson(), QByteArray(R"({"z":3,"a":1.0,"m":2.5,"list":[true,null,"x"]})"));
    EXPECT_EQ(body.keys(), (QList<QString>{QStringLiteral("z"), QStringLiteral("a"), QStringLiteral("m"),
                                           QStringLiteral("list")}));
}

TEST(OrderedJsonTest, EscapesStringsLikeStandardJson)
{
    const OrderedJson s(QStringLiteral("quote\" back\\ nl\n tab\t ctl\x01 你好 😀"));
    const QByteArray text = s.toJson();
    EXPECT_EQ(text, QByteArray("\"quote\\\" back\\\\ nl\\n tab\\t ctl\\u0001 ") + QStringLiteral("你好 😀").toUtf8() + "\"");
    // Qt's reader agrees with what we wrote.
    const auto doc = QJsonDocument::fromJson("[" + text + "]");
    EXPECT_EQ(doc.array().at(0).toString(), s.toString());
}

TEST(OrderedJsonTest, ConvertsToAndFromQtJson)
{
    const auto parsed = QJsonDocument::fromJson(R"({"n":5,"r":0.5,"o":{"k":[1,"a"]}})").object();
    const OrderedJson value = OrderedJson::fromQJsonValue(parsed);
    EXPECT_EQ(value.toObject().value(QStringLiteral("n")).kind(), OrderedJson::Kind::integer);
    EXPECT_EQ(value.toObject().value(QStringLiteral("r")).kind(), OrderedJson::Kind::real);
    EXPECT_EQ(value.toQJsonValue().toObject(), parsed);
    EXPECT_TRUE(value.toObject().value(QStringLiteral("missing")).isNull());
}

} // namespace
