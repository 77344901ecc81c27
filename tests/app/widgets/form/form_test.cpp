/*
 * Checks a form that keeps values by field name, and the validators its fields use. Text typed
 * into a field can be validated at once but reaches the form's saved values only through save(),
 * so the tests step through typing, validating and saving in turn. The validators are also run
 * alone, over a table of inputs and expected messages.
 */
#include "app/widgets/form/form.h"
#include "app/widgets/form/form_text_field.h"
#include "app/widgets/form/validators.h"
#include "app/l10n/velu_localizations.h"

#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

TEST(Form, RequiredEmptyFieldFailsWithItsMessage)
{
    const VeluLocalizations l10n;
    Form form;
    auto *username = new FormTextField("username", Validators::required(l10n.requiredField()));
    auto *note = new FormTextField("note", {}, "kept");
    form.addField(username);
    form.addField(note);
    EXPECT_EQ(form.fieldNames(), (QStringList{"username", "note"}));

    form.save();
    EXPECT_FALSE(form.validate());
    EXPECT_EQ(username->errorText(), l10n.requiredField());
    EXPECT_EQ(username->errorLabel()->text(), l10n.requiredField());
    // The form is never shown, so isVisible() would be false either way; isHidden() tells whether
    // the label itself was hidden.
    EXPECT_FALSE(username->errorLabel()->isHidden());
    // save() does not depend on validation: the note is stored although the required field beside
    // it is empty.
    EXPECT_EQ(form.values().value("note"), "kept");

    username->lineEdit()->setText("  ");  // spaces only count as empty
    EXPECT_FALSE(form.validate());
    username->lineEdit()->setText("ada");
    EXPECT_TRUE(form.validate());
    EXPECT_TRUE(username->errorLabel()->isHidden());
    EXPECT_EQ(form.value("username"), "");  // values change only on save
    form.save();
    EXPECT_EQ(form.value("username"), "ada");

    // An error can also be set from outside, on a field whose own validator accepts its value.
    form.invalidateField("username", "ada exist");
    EXPECT_EQ(username->errorText(), "ada exist");
}

TEST(Form, AFieldRegisteringAgainKeepsItsValue)
{
    Form form;
    auto *title = new FormTextField("title", {}, "first");
    form.addField(title);
    title->lineEdit()->setText("edited");
    // setText() does not emit textEdited, which QLineEdit sends only for edits by the user, so the
    // signal is raised by hand to stand for typing.
    title->lineEdit()->textEdited("edited");
    delete title;  // a rebuild replaces the field
    auto *again = new FormTextField("title", {}, "first");
    // The new field has the initial value "first", but the form already holds an edited value
    // under the name "title", and that one wins.
    form.addField(again);
    EXPECT_EQ(again->lineEdit()->text(), "edited");
}

// One input and the message it must give; no message means that the value passes.
struct ValidatorCase {
    const char *name;
    Validator validator;
    QVariant value;
    std::optional<QString> message;
};

TEST(Validators, TheStandardChecksAndTheirMessages)
{
    const VeluLocalizations l10n;
    const QString range = l10n.lengthRangeMessage(1, 100);
    // The first check that fails supplies the message, so an empty title is reported as required
    // although it is too short as well. Lengths count outer spaces: 100 letters and one space are
    // 101 characters and fail.
    const Validator title = Validators::compose({Validators::required(l10n.requiredField()),
                                                 Validators::maxLength(100, range), Validators::minLength(1, range)});
    // The minimum is checked before the number format, yet "ten" gets the numeric message: min()
    // lets through what it cannot read as a number and leaves it to the next check.
    const Validator interval = Validators::compose(
        {Validators::required(l10n.requiredField()), Validators::min(1), Validators::numeric(l10n.numeric())});
    // Without required() an empty value passes both checks. "2.5" passes the minimum of 0 and
    // fails only as an integer.
    const Validator goal = Validators::compose({Validators::min(0), Validators::integer(l10n.numeric())});
    const ValidatorCase cases[] = {
        {"empty title", title, QString(), l10n.requiredField()},
        {"spaces only", title, QString("   "), l10n.requiredField()},
        {"101 characters", title, QString(101, 'a'), range},
        {"100 characters", title, QString(100, 'a'), std::nullopt},
        {"100 plus an outer space", title, QString(100, 'a') + ' ', range},
        {"interval empty", interval, QString(), l10n.requiredField()},
        {"interval zero", interval, QString("0"), FormMessages::min(1)},
        {"interval not a number", interval, QString("ten"), l10n.numeric()},
        {"interval ok", interval, QString("5"), std::nullopt},
        {"goal empty passes", goal, QString(), std::nullopt},
        {"goal negative", goal, QString("-3"), FormMessages::min(0)},
        {"goal decimal", goal, QString("2.5"), l10n.numeric()},
        {"pattern", Validators::pattern(QRegularExpression("^[a-z]+$"), "letters"), QString("ab1"), QString("letters")},
        {"email", Validators::email("bad"), QString("a@b"), QString("bad")},
        {"email ok", Validators::email("bad"), QString("ada@example.org"), std::nullopt},
        {"equal", Validators::equal(QString("ada"), "mismatch"), QString("bob"), QString("mismatch")},
    };
    for (const ValidatorCase &c : cases) EXPECT_EQ(c.validator(c.value), c.message) << c.name;
}

}  // namespace
