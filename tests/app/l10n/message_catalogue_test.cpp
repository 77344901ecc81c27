// The generated catalogues and text operations against the data files they are built from.

#include "app/l10n/intl.h"
#include "app/l10n/messages/messages_en.h"
#include "app/l10n/messages/messages_zh.h"
#include "app/l10n/velu_localizations.h"
#include "l10n_fixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// The macro has to be a string literal, since it is joined to the path at compile time. The data
// is read from the source tree while the tests run, and the closing slash lets file names be
// appended directly.
const QString messagesDirectory = QStringLiteral(VELUMARK_SOURCE_DIR "/src/app/l10n/messages/");

// A file that cannot be opened is reported as a failure but does not stop the test; the caller
// then gets empty data.
QByteArray readData(const QString &name)
{
    QFile file(messagesDirectory + name);
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "cannot read " << qPrintable(file.fileName());
    return file.readAll();
}

// For en this reads messages_en.json. A parse error is recorded and an empty object returned, so
// callers that loop over the result have to check for that themselves. Fatal assertions are not
// possible here because the function returns a value.
QJsonObject catalogueData(const QString &language)
{
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(readData(QStringLiteral("messages_%1.json").arg(language)), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << qPrintable(error.errorString());
    return document.object();
}

// One entry of operations.txt: the key is the text before any parenthesis, and the flag tells
// whether there was one.
struct OperationLine {
    QString key;
    bool takesArguments = false;
};

// Keeps the order of the file, which a test below compares with the generated table. Blank lines
// and lines starting with # are skipped.
QList<OperationLine> operationLines()
{
    QList<OperationLine> lines;
    for (const QString &raw : QString::fromUtf8(readData(QStringLiteral("operations.txt"))).split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype paren = line.indexOf(u'(');
        // A line consisting of addItem(x) would give the key addItem with the flag set; a line
        // without a parenthesis, where indexOf gives -1, is taken whole.
        lines.append({paren < 0 ? line : line.left(paren), paren >= 0});
    }
    return lines;
}

// Builds the expected text independently of the generated functions. Names and values are matched
// by position, so there must be at least as many values as names. With names a and b and values 3
// and 40, {a}-{b} becomes 3-40. Replacement runs name by name, so a value must not contain a later
// placeholder.
QString substitute(QString text, const QStringList &names, const QVariantList &values)
{
    for (qsizetype i = 0; i < names.size(); ++i)
        text.replace(u'{' + names[i] + u'}', values[i].toString());
    return text;
}

// The order is that of the data file and fixes which value belongs to which name. Without an
// arguments entry the list is empty.
QStringList argumentNames(const QJsonObject &function)
{
    QStringList names;
    for (const QJsonValue &name : function.value(QStringLiteral("arguments")).toArray())
        names.append(name.toString());
    return names;
}

// Anything other than en gets the Chinese catalogue, so callers should pass just en or zh.
const MessageCatalogue &catalogueOf(const QString &language)
{
    if (language == u"en")
        return messages_en::messages();
    return messages_zh::messages();
}

using MessageCatalogueDataTest = L10nFixture;

// Every key, fixed text and message function of each generated catalogue is the one of its data file.
TEST_F(MessageCatalogueDataTest, GeneratedCataloguesHoldExactlyTheDataFiles)
{
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh")}) {
        load(language);  // plural selection follows the default locale
        const QJsonObject data = catalogueData(language);
        const MessageCatalogue &catalogue = catalogueOf(language);
        // Unreadable data would leave the loop below with nothing to compare, so the test stops
        // here.
        ASSERT_FALSE(data.isEmpty());

        QStringList generatedKeys = catalogue.messages().keys();
        // QJsonObject gives its keys sorted, so the generated keys are sorted as well before the
        // two lists are compared.
        std::sort(generatedKeys.begin(), generatedKeys.end());
        EXPECT_EQ(generatedKeys, data.keys()) << qPrintable(language);

        for (auto it = data.constBegin(); it != data.constEnd(); ++it) {
            const QString &key = it.key();
            const QString label = language + u' ' + key;
            const auto entry = catalogue.messages().constFind(key);
            if (entry == catalogue.messages().constEnd())
                continue;  // reported by the key comparison above
            // The kind of JSON value decides: a string is a fixed text, an object describes a
            // function with arguments.
            if (it.value().isString()) {
                EXPECT_FALSE(entry->isFunction()) << qPrintable(label);
                EXPECT_EQ(catalogue.lookupMessage(key, {}), it.value().toString()) << qPrintable(label);
                continue;
            }
            const QJsonObject function = it.value().toObject();
            const QStringList names = argumentNames(function);
            // Fatal, because the checks below evaluate the entry as a function.
            ASSERT_TRUE(entry->isFunction()) << qPrintable(label);
            EXPECT_EQ(entry->arity(), names.size()) << qPrintable(label);
            if (function.contains(QStringLiteral("text"))) {
                QVariantList values;
                // Each argument gets a different marker, <0>, <1> and so on, so two arguments
                // inserted in the wrong order would show up.
                for (qsizetype i = 0; i < names.size(); ++i)
                    values.append(QStringLiteral("<%1>").arg(i));
                EXPECT_EQ(entry->evaluate(values),
                          substitute(function.value(QStringLiteral("text")).toString(), names, values))
                    << qPrintable(label);
                continue;
            }
            const QJsonObject plural = function.value(QStringLiteral("plural")).toObject();
            // A plural message takes the count as its single argument, which the evaluation below
            // depends on.
            ASSERT_EQ(names, QStringList{plural.value(QStringLiteral("count")).toString()}) << qPrintable(label);
            // Counts 0 and 1 reach the exact forms, and 7 stands for all that fall to other.
            const struct {
                int count;
                const char *form;
            } forms[] = {{0, "zero"}, {1, "one"}, {7, "other"}};
            for (const auto &f : forms) {
                EXPECT_EQ(entry->evaluate({f.count}),
                          substitute(plural.value(QLatin1String(f.form)).toString(), names, {f.count}))
                    << qPrintable(label) << " " << f.count;
            }
        }
    }
}

// Adding or removing a key means changing these totals. The Chinese side has one more, 491 against
// 490, and once that key is taken out both sorted lists must be equal.
TEST(MessageCatalogueKeysTest, BothLanguagesHoldTheSameKeysExceptMoveToRecycler)
{
    const QStringList english = catalogueData(QStringLiteral("en")).keys();
    QStringList chinese = catalogueData(QStringLiteral("zh")).keys();
    EXPECT_EQ(english.size(), 490);
    EXPECT_EQ(chinese.size(), 491);
    EXPECT_EQ(messages_en::messages().messages().size(), 490);
    EXPECT_EQ(messages_zh::messages().messages().size(), 491);
    chinese.removeOne(QStringLiteral("moveToRecycler"));
    EXPECT_EQ(chinese, english);

    // Spells out some texts in full, so a change made to data file and catalogue alike is still
    // noticed here. Line breaks and emoji have to survive unchanged. Inside the loop, english and
    // chinese are the texts of the row and hide the key lists above.
    for (const auto &[key, english, chinese] : {
             std::tuple{"writingMarathonModeDesc",
                        "Free mode: just writing in free goal\nChallenge mode: all content will be cleared if not "
                        "achieve the word goal in countdown!\nSurvival mode: all content will be cleared if no "
                        "writing in 1 minute!\n",
                        "自由模式：可以自由设定字数和时间目标\n挑战模式：若在指定时间内没有达到目标字数，所有内容会被清空！\n"
                        "生存模式：若在1分钟内没有写作，所有内容会被清空！\n"},
             std::tuple{"challengeKeepGoing", "💪Keep Going💪", "💪挑战失败，再接再厉💪"},
             std::tuple{"action", "Acion", "操作"},
             std::tuple{"requiredField", "This field is required.", "请输入."},
             std::tuple{"windowOpacityHelp", "Default: 87,Range: 10 - 100.", "默认值：87，可调范围：10-100。"},
             std::tuple{"email", "Email", "Email"},
             std::tuple{"minutes", "Miniutes", "分钟"},
             std::tuple{"mins", "mins", "分钟"},
             std::tuple{"deleted", "Deleted", "删除"},
         }) {
        EXPECT_EQ(messages_en::messages().lookupMessage(QString::fromLatin1(key), {}), QString::fromUtf8(english))
            << key;
        EXPECT_EQ(messages_zh::messages().lookupMessage(QString::fromLatin1(key), {}), QString::fromUtf8(chinese))
            << key;
    }
}

// Every operation has an English and a Chinese text, gives the Chinese one by default and the
// text of the loaded language otherwise.
TEST_F(MessageCatalogueDataTest, EveryOperationHasBothTextsAndTheChineseDefault)
{
    const QJsonObject english = catalogueData(QStringLiteral("en"));
    const QJsonObject chinese = catalogueData(QStringLiteral("zh"));
    const QList<OperationLine> lines = operationLines();
    // This total covers both kinds: the 8 operations with arguments named below and 265 fixed
    // texts. It changes with each operation added to the list.
    EXPECT_EQ(lines.size(), 273);

    QStringList listed;
    QStringList withArguments;
    for (const OperationLine &line : lines) {
        (line.takesArguments ? withArguments : listed).append(line.key);
        for (const QJsonObject *data : {&english, &chinese}) {
            // A key absent from the data gives an undefined value, which is neither an object nor
            // a non-empty string, so both branches report it.
            const QJsonValue value = data->value(line.key);
            if (line.takesArguments)
                EXPECT_TRUE(value.isObject()) << qPrintable(line.key);
            else
                EXPECT_FALSE(value.toString().isEmpty()) << qPrintable(line.key);
        }
    }
    // Names the operations with arguments in file order; a new one has to be added here too.
    EXPECT_EQ(withArguments, (QStringList{QStringLiteral("addItem"), QStringLiteral("editItem"),
                                          QStringLiteral("itemExist"), QStringLiteral("lengthRangeMessage"),
                                          QStringLiteral("regularFileOnly"),
                                          QStringLiteral("namedPageChangedElsewhere"),
                                          QStringLiteral("namedPageRenamedElsewhere"),
                                          QStringLiteral("namedPageTakenFromElsewhere")}));
    QStringList generated;
    for (const auto &operation : VeluLocalizationsBase::textOperations())
        generated.append(operation.key.toString());
    // Compares order as well as content: the generated table must follow operations.txt, leaving
    // out the operations with arguments.
    EXPECT_EQ(generated, listed);

    // Created once, before any load, and used through all phases: its texts must follow the
    // current default locale at each call.
    const VeluLocalizations l10n;
    // French has no catalogue, so that phase expects the Chinese defaults, just like the one
    // without a load.
    const struct {
        const char *locale;  // nullptr: before any load
        const QJsonObject *texts;
    } phases[] = {{nullptr, &chinese}, {"fr_FR", &chinese}, {"en_US", &english}, {"zh_CN", &chinese}};
    for (const auto &phase : phases) {
        Intl::resetForTesting();
        if (phase.locale)
            load(QString::fromLatin1(phase.locale));
        const char *label = phase.locale ? phase.locale : "no locale";
        for (const auto &operation : VeluLocalizationsBase::textOperations()) {
            const QString key = operation.key.toString();
            // The table holds pointers to member functions, so each fixed text is called on the
            // object here without being named.
            EXPECT_EQ((l10n.*operation.text)(), phase.texts->value(key).toString()) << label << " " << qPrintable(key);
        }
        // Takes the template and argument names from the data of the current phase. For
        // lengthRangeMessage with 3 and 40, the English phase expects 3-40 length.
        const auto expected = [&](const char *key, const QVariantList &values) {
            const QJsonObject function = phase.texts->value(QLatin1String(key)).toObject();
            return substitute(function.value(QStringLiteral("text")).toString(), argumentNames(function), values);
        };
        EXPECT_EQ(l10n.addItem(QStringLiteral("X")), expected("addItem", {QStringLiteral("X")})) << label;
        EXPECT_EQ(l10n.editItem(QStringLiteral("X")), expected("editItem", {QStringLiteral("X")})) << label;
        EXPECT_EQ(l10n.itemExist(QStringLiteral("X")), expected("itemExist", {QStringLiteral("X")})) << label;
        EXPECT_EQ(l10n.lengthRangeMessage(3, 40), expected("lengthRangeMessage", {3, 40})) << label;
    }
}

}  // namespace
