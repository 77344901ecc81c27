#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

// A check of one field value: the message to show, or nothing when the value passes.
using Validator = std::function<std::optional<QString>(const QVariant &value)>;

// The form facility's standard checks. Each takes the message to show; an empty message
// gives the facility's own text. Except for `required` and `minLength`, a check lets an
// empty value pass, so "optional but numeric" composes as numeric alone.
namespace Validators {
// Not empty once outer spaces are removed (an empty list, a null value fail too).
Validator required(QString message = {});
// At least / at most this many characters, counted as typed (outer spaces included).
Validator minLength(int length, QString message = {});
Validator maxLength(int length, QString message = {});
// A number (integer or decimal, optional sign).
Validator numeric(QString message = {});
// A whole number.
Validator integer(QString message = {});
// A number not below / above the bound; a value that is no number passes (numeric
// reports it).
Validator min(double bound, QString message = {});
Validator max(double bound, QString message = {});
// The text matches the pattern somewhere (anchor it to match the whole text).
Validator pattern(const QRegularExpression &regex, QString message = {});
Validator email(QString message = {});
Validator equal(QVariant expected, QString message = {});
// The first failing check gives the message.
Validator compose(QList<Validator> validators);
}  // namespace Validators

// The facility's own messages, in the current language (Chinese or English).
namespace FormMessages {
QString required();
QString minLength(int length);
QString maxLength(int length);
QString numeric();
QString integer();
QString min(double bound);
QString max(double bound);
// A whole number from `low` to `high`, both named.
QString range(qint64 low, qint64 high);
QString pattern();
QString email();
QString equal(const QString &expected);
}  // namespace FormMessages
