/*
 * Builds the form checks as closures over their bounds and message, together with the built-in
 * texts they fall back on. A check returns a message on failure and nullopt on success; most of
 * them first let an empty value through, so that only a required check complains about it. The
 * built-in text is fetched when a check fails, not when the check is built, so it follows the
 * language in force at that moment. Checks are combined by compose, which runs them in the order
 * given.
 */
#include "app/widgets/form/validators.h"

#include "app/l10n/intl.h"

namespace {

// Shared by the checks so that they agree on what empty means: an invalid or null value, a string
// of spaces only, or a list without items. The number 0 and false are not empty, and neither is a
// list holding one blank string.
bool isEmpty(const QVariant &value)
{
    if (!value.isValid() || value.isNull()) return true;
    if (value.typeId() == QMetaType::QString) return value.toString().trimmed().isEmpty();
    if (value.canConvert<QVariantList>() && value.typeId() != QMetaType::QString &&
        (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList))
        return value.toList().isEmpty();
    return false;
}

bool isZh()
{
    // Asked again on each call, so a language change needs no rebuilt validators.
    return Intl::shortLocale(Intl::defaultLocale()) == QLatin1String("zh");
}

// Numeric variants convert directly; other types go through their text, trimmed and read with a
// point as the decimal sign whatever the locale. " 3.5 " gives 3.5, while "abc" and "3,5" give
// nullopt.
std::optional<double> asNumber(const QVariant &value)
{
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int ||
        value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Float)
        return value.toDouble();
    bool ok = false;
    const double n = value.toString().trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
    return n;
}

QString orDefault(QString message, const QString &fallback)
{
    return message.isEmpty() ? fallback : message;
}

QString number(double n)
{
    return Intl::argumentText(n);
}

}  // namespace

namespace FormMessages {
QString required() { return isZh() ? QStringLiteral("此项不能为空。") : QStringLiteral("This field cannot be empty."); }
QString minLength(int length)
{
    return isZh() ? QStringLiteral("长度不能少于 %1。").arg(length)
                  : QStringLiteral("Value must have a length greater than or equal to %1.").arg(length);
}
QString maxLength(int length)
{
    return isZh() ? QStringLiteral("长度不能超过 %1。").arg(length)
                  : QStringLiteral("Value must have a length less than or equal to %1.").arg(length);
}
QString numeric() { return isZh() ? QStringLiteral("必须是数字。") : QStringLiteral("Value must be numeric."); }
QString integer() { return isZh() ? QStringLiteral("必须是整数。") : QStringLiteral("Value must be an integer."); }
QString min(double bound)
{
    return isZh() ? QStringLiteral("值必须大于或等于 %1。").arg(number(bound))
                  : QStringLiteral("Value must be greater than or equal to %1.").arg(number(bound));
}
QString max(double bound)
{
    return isZh() ? QStringLiteral("值必须小于或等于 %1。").arg(number(bound))
                  : QStringLiteral("Value must be less than or equal to %1.").arg(number(bound));
}
QString range(qint64 low, qint64 high)
{
    // The first arg fills %1, the lowest marker, and the second then fills %2, so low must come
    // first.
    return isZh() ? QStringLiteral("值必须在 %1 到 %2 之间。").arg(low).arg(high)
                  : QStringLiteral("Value must be between %1 and %2.").arg(low).arg(high);
}
QString pattern() { return isZh() ? QStringLiteral("格式不正确。") : QStringLiteral("Value does not match pattern."); }
QString email() { return isZh() ? QStringLiteral("邮箱格式不正确。") : QStringLiteral("This field requires a valid email address."); }
QString equal(const QString &expected)
{
    return isZh() ? QStringLiteral("此项必须等于 %1。").arg(expected)
                  : QStringLiteral("This field value must be equal to %1.").arg(expected);
}
}  // namespace FormMessages

namespace Validators {

Validator required(QString message)
{
    return [message](const QVariant &value) -> std::optional<QString> {
        if (isEmpty(value)) return orDefault(message, FormMessages::required());
        return std::nullopt;
    };
}

Validator minLength(int length, QString message)
{
    return [length, message](const QVariant &value) -> std::optional<QString> {
        const QString text = value.toString();
        // An empty or null value has size 0 and so fails for any length above 0.
        if (text.size() < length) return orDefault(message, FormMessages::minLength(length));
        return std::nullopt;
    };
}

Validator maxLength(int length, QString message)
{
    return [length, message](const QVariant &value) -> std::optional<QString> {
        if (!value.isValid() || value.isNull()) return std::nullopt;
        if (value.toString().size() > length) return orDefault(message, FormMessages::maxLength(length));
        return std::nullopt;
    };
}

Validator numeric(QString message)
{
    return [message](const QVariant &value) -> std::optional<QString> {
        // Tested before the conversion, because empty text is not a number and would fail an
        // optional field.
        if (isEmpty(value)) return std::nullopt;
        if (!asNumber(value)) return orDefault(message, FormMessages::numeric());
        return std::nullopt;
    };
}

Validator integer(QString message)
{
    return [message](const QVariant &value) -> std::optional<QString> {
        if (isEmpty(value)) return std::nullopt;
        bool ok = false;
        // Only ok matters here. The text must fit a signed 64-bit integer: "42" passes, while
        // "4.0" and "9223372036854775808" fail.
        value.toString().trimmed().toLongLong(&ok);
        if (!ok) return orDefault(message, FormMessages::integer());
        return std::nullopt;
    };
}

Validator min(double bound, QString message)
{
    return [bound, message](const QVariant &value) -> std::optional<QString> {
        if (isEmpty(value)) return std::nullopt;
        const auto n = asNumber(value);
        // The bound itself passes: with a bound of 5, "5" is accepted and "4.9" is not. Text that
        // is no number leaves n empty and passes too.
        if (n && *n < bound) return orDefault(message, FormMessages::min(bound));
        return std::nullopt;
    };
}

Validator max(double bound, QString message)
{
    return [bound, message](const QVariant &value) -> std::optional<QString> {
        if (isEmpty(value)) return std::nullopt;
        const auto n = asNumber(value);
        // Inclusive like min: with a bound of 10, "10" passes and "10.1" fails.
        if (n && *n > bound) return orDefault(message, FormMessages::max(bound));
        return std::nullopt;
    };
}

Validator pattern(const QRegularExpression &regex, QString message)
{
    return [regex, message](const QVariant &value) -> std::optional<QString> {
        if (isEmpty(value)) return std::nullopt;
        // The text is matched as typed, without trimming, so outer spaces count for an anchored
        // pattern.
        if (!regex.match(value.toString()).hasMatch()) return orDefault(message, FormMessages::pattern());
        return std::nullopt;
    };
}

Validator email(QString message)
{
    static const QRegularExpression address(QStringLiteral(R"(^[^\s@]+@[^\s@.]+(\.[^\s@.]+)+$)"));
    return [message](const QVariant &value) -> std::optional<QString> {
        if (isEmpty(value)) return std::nullopt;
        if (!address.match(value.toString().trimmed()).hasMatch()) return orDefault(message, FormMessages::email());
        return std::nullopt;
    };
}

Validator equal(QVariant expected, QString message)
{
    return [expected, message](const QVariant &value) -> std::optional<QString> {
        // There is no early pass for an empty value: it is compared like any other and fails
        // unless it equals what is expected.
        if (value != expected) return orDefault(message, FormMessages::equal(expected.toString()));
        return std::nullopt;
    };
}

// With required before numeric, an empty value gets the required message, "abc" the numeric one,
// and "5" passes both. Checks after the first failure are not run, and an empty list passes
// everything.
Validator compose(QList<Validator> validators)
{
    return [validators](const QVariant &value) -> std::optional<QString> {
        for (const Validator &v : validators) {
            // Calling an empty std::function would throw, so an unset entry is skipped.
            if (!v) continue;
            if (auto message = v(value)) return message;
        }
        return std::nullopt;
    };
}

}  // namespace Validators
