#pragma once

#include <QDateTime>
#include <QString>
#include <compare>
#include <optional>

// A point in time with microsecond precision and a UTC-or-local flag. QDateTime keeps
// milliseconds only, so it is used for display and calendar fields, never stored.
class DateTime {
public:
    DateTime() = default;
    static DateTime fromMicrosecondsSinceEpoch(qint64 us, bool isUtc = false) { return DateTime(us, isUtc); }
    static DateTime fromMillisecondsSinceEpoch(qint64 ms, bool isUtc = false) { return DateTime(ms * 1000, isUtc); }
    // The machine's clock, local time. Goes through the clock seam so tests can set it.
    static DateTime now();
    // The calendar fields of the local (or UTC) time zone.
    static DateTime local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                          int millisecond = 0, int microsecond = 0);
    static DateTime utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                        int millisecond = 0, int microsecond = 0);
    // ISO-8601: "2024-01-02T03:04:05.678", optional fraction of up to six digits,
    // optional "Z" or "+hh:mm" (a time with a zone is UTC). A blank may stand for "T".
    // Returns nothing on a text that is not such a date.
    static std::optional<DateTime> tryParse(const QString &text);
    static DateTime fromQDateTime(const QDateTime &dt);

    qint64 microsecondsSinceEpoch() const { return us_; }
    qint64 millisecondsSinceEpoch() const;
    bool isUtc() const { return utc_; }

    DateTime toUtc() const { return DateTime(us_, true); }
    DateTime toLocal() const { return DateTime(us_, false); }
    DateTime addMicroseconds(qint64 us) const { return DateTime(us_ + us, utc_); }
    DateTime addMilliseconds(qint64 ms) const { return DateTime(us_ + ms * 1000, utc_); }
    qint64 microsecondsTo(const DateTime &other) const { return other.us_ - us_; }

    // Calendar fields in this time's own zone.
    QDateTime toQDateTime() const;
    int microsecondPart() const; // 0..999, the part QDateTime cannot hold

    // "2024-01-02T03:04:05.678" with microseconds when not zero and "Z" for UTC.
    QString toIso8601String() const;
    // "2024-01-02 03:04:05.678", same rules; the text form inside records.
    QString toString() const;

    bool operator==(const DateTime &) const = default;
    // Ordering is by instant only.
    friend std::strong_ordering operator<=>(const DateTime &a, const DateTime &b) { return a.us_ <=> b.us_; }
    bool isBefore(const DateTime &o) const { return us_ < o.us_; }
    bool isAfter(const DateTime &o) const { return us_ > o.us_; }

private:
    DateTime(qint64 us, bool utc) : us_(us), utc_(utc) {}
    QString format(QChar separator) const;
    qint64 us_ = 0;
    bool utc_ = false;
};

inline size_t qHash(const DateTime &d, size_t seed = 0)
{
    return qHashMulti(seed, d.microsecondsSinceEpoch(), d.isUtc());
}
