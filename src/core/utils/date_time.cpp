/*
 * Converts between a count of microseconds since the epoch, flagged as UTC or local, and calendar
 * fields or text. Qt's date types stop at milliseconds, so the last three digits are carried
 * beside them: fromFields() adds them after the conversion, and format() appends them itself.
 * tryParse() reads the forms format() writes, and others. now() asks the registered clock, so a
 * replaced clock decides the time here too.
 */
#include "core/utils/date_time.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace {
// Division rounded down, where C++ rounds toward zero. Before 1970 this keeps the microsecond part
// from going negative: for -1 microsecond, -1 / 1000 is 0 and is lowered to -1, so
// microsecondPart() gives -1 + 1000 = 999.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

DateTime fromFields(bool utc, int year, int month, int day, int hour, int minute, int second,
                    int millisecond, int microsecond)
{
    const QDateTime dt(QDate(year, month, day), QTime(hour, minute, second, millisecond),
                       utc ? Qt::UTC : Qt::LocalTime);
    return DateTime::fromMicrosecondsSinceEpoch(dt.toMSecsSinceEpoch() * 1000 + microsecond, utc);
}
} // namespace

DateTime DateTime::now()
{
    return PlatformServices::clock().now();
}

DateTime DateTime::local(int year, int month, int day, int hour, int minute, int second, int millisecond,
                         int microsecond)
{
    return fromFields(false, year, month, day, hour, minute, second, millisecond, microsecond);
}

DateTime DateTime::utc(int year, int month, int day, int hour, int minute, int second, int millisecond,
                       int microsecond)
{
    return fromFields(true, year, month, day, hour, minute, second, millisecond, microsecond);
}

DateTime DateTime::fromQDateTime(const QDateTime &dt)
{
    // Only Qt::UTC sets the flag; a time with another offset or zone keeps its instant but becomes
    // a local one.
    return DateTime(dt.toMSecsSinceEpoch() * 1000, dt.timeSpec() == Qt::UTC);
}

qint64 DateTime::millisecondsSinceEpoch() const
{
    return floorDiv(us_, 1000);
}

int DateTime::microsecondPart() const
{
    return int(us_ - floorDiv(us_, 1000) * 1000);
}

QDateTime DateTime::toQDateTime() const
{
    return QDateTime::fromMSecsSinceEpoch(millisecondsSinceEpoch(), utc_ ? Qt::UTC : Qt::LocalTime);
}

QString DateTime::format(QChar separator) const
{
    const QDateTime dt = toQDateTime();
    const QDate d = dt.date();
    const QTime t = dt.time();
    QString text = QStringLiteral("%1-%2-%3%4%5:%6:%7.%8")
                       .arg(d.year(), 4, 10, QLatin1Char('0'))
                       .arg(d.month(), 2, 10, QLatin1Char('0'))
                       .arg(d.day(), 2, 10, QLatin1Char('0'))
                       .arg(separator)
                       .arg(t.hour(), 2, 10, QLatin1Char('0'))
                       .arg(t.minute(), 2, 10, QLatin1Char('0'))
                       .arg(t.second(), 2, 10, QLatin1Char('0'))
                       .arg(t.msec(), 3, 10, QLatin1Char('0'));
    // Microseconds are written only when there are some: 1500 microseconds past the second give
    // ".001500", 1000 give ".001".
    if (const int micro = microsecondPart(); micro != 0)
        text += QStringLiteral("%1").arg(micro, 3, 10, QLatin1Char('0'));
    // A local time carries no mark, so tryParse() reads it in the zone of the machine that parses
    // it.
    if (utc_)
        text += QLatin1Char('Z');
    return text;
}

QString DateTime::toIso8601String() const
{
    return format(QLatin1Char('T'));
}

QString DateTime::toString() const
{
    return format(QLatin1Char(' '));
}

// Strict: a field out of its range (hour 24 and second 60 included), a year outside
// 1..9999 or an offset beyond 14 hours is no date, so the read fails rather than
// wrapping into another time.
std::optional<DateTime> DateTime::tryParse(const QString &text)
{
    // Groups 1-3 are the date, 4-6 the time, 7 the fraction and 8 the zone, which can only follow
    // a time. With separators left out, the year first takes up to six digits and gives back what
    // month and day need: "20240305" tries 202403, then settles on 2024, 03, 05.
    static const QRegularExpression pattern(
        QStringLiteral("^([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)"
                       "(?:[T ](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?"
                       "\\s*(Z|[-+]\\d\\d(?::?\\d\\d)?)?)?$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    // Only the years the writer gives back in four digits: a wider year would not
    // survive a round trip, and far beyond it the microseconds leave 64 bits.
    const int year = m.captured(1).toInt();
    if (year < 1 || year > 9999)
        return std::nullopt;
    const int month = m.captured(2).toInt();
    const int day = m.captured(3).toInt();
    const int hour = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    const int minute = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
    const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    qint64 fractionUs = 0;
    // Cut or padded to six digits, never rounded: "5" becomes 500000 and "1234567" becomes 123456.
    if (const QString f = m.captured(7); !f.isEmpty())
        fractionUs = f.left(6).leftJustified(6, QLatin1Char('0')).toLongLong();
    const QDate date(year, month, day);
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const QTime time(hour, minute, second);
    const QString zone = m.captured(8);
    if (zone.isEmpty()) {
        // A time in a daylight-saving gap reads as Qt places it (an hour on).
        const QDateTime local(date, time, Qt::LocalTime);
        return DateTime(local.toMSecsSinceEpoch() * 1000 + fractionUs, false);
    }
    qint64 offsetSeconds = 0;
    if (zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) != 0) {
        const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
        // Without the colon both spellings read alike: "-05:30" and "-0530" give "0530", so hh is
        // 5 and mm 30, while "+02" leaves mm at 0.
        const QString digits = zone.mid(1).remove(QLatin1Char(':'));
        const int hh = digits.left(2).toInt();
        const int mm = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
        // Real zones lie within -12:00 and +14:00; allow 14 hours either way.
        if (mm > 59 || hh * 60 + mm > 14 * 60)
            return std::nullopt;
        offsetSeconds = sign * (hh * 3600 + mm * 60);
    }
    // The offset may not carry the time out of those years either: it is written in UTC.
    static const qint64 firstMs = QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    static const qint64 endMs = QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    // The fields are read as if they were UTC and the offset is then taken away: 12:00 at +02:00
    // becomes 10:00, at -05:30 it becomes 17:30. The offset itself is not kept.
    const qint64 ms = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch() - offsetSeconds * 1000;
    if (ms < firstMs || ms >= endMs)
        return std::nullopt;
    // ms and endMs are both whole seconds here, so adding a fraction below one second cannot pass
    // the limit just checked.
    return DateTime(ms * 1000 + fractionUs, true);
}
