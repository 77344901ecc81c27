/*
 * Holds JSON values as a tagged variant and turns them into compact text, into Qt's own JSON types
 * and back. The accessors check the kind first and answer with a neutral value when it does not
 * match, so the writer and the comparison pick a branch by kind() and then read through them. Text
 * output goes through one recursive function that appends to a single buffer. Arrays and objects
 * sit behind shared pointers to const, so copies of a value share them. An object is a plain list
 * of pairs searched from the front, which is what keeps its insertion order.
 */
#include "data/core/ordered_json.h"

#include "core/utils/errors.h"
#include "core/utils/helper.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <cmath>
#include <limits>

// Takes its own copy of the array, so later changes to the caller's array do not reach this value.
// The copy is const, which lets copies of the value share it.
OrderedJson::OrderedJson(const OrderedJsonArray &a) : v_(std::make_shared<const OrderedJsonArray>(a)) {}
OrderedJson::OrderedJson(const OrderedJsonObject &o) : v_(std::make_shared<const OrderedJsonObject>(o)) {}

OrderedJson::Kind OrderedJson::kind() const
{
    // The enumerators of Kind stand in the same order as the alternatives of v_ (null is index 0,
    // object is index 6). Changing one list without the other makes every accessor read the wrong
    // kind.
    return static_cast<Kind>(v_.index());
}

bool OrderedJson::toBool() const
{
    return kind() == Kind::boolean && std::get<bool>(v_);
}

qint64 OrderedJson::toInteger() const
{
    if (kind() == Kind::integer)
        return std::get<qint64>(v_);
    if (kind() == Kind::real) {
        // Saturates: a real beyond 64 bits has no integer value to cast to.
        const double d = std::get<double>(v_);
        if (std::isnan(d))
            return 0;
        // The bound is 2^63, one more than the largest qint64. That largest value has no exact
        // double, so the test must include equality.
        if (d >= 9223372036854775808.0)
            return std::numeric_limits<qint64>::max();
        // -2^63 is itself a valid qint64 and an exact double, so only smaller values saturate.
        if (d < -9223372036854775808.0)
            return std::numeric_limits<qint64>::min();
        // The cast drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
        return qint64(d);
    }
    return 0;
}

double OrderedJson::toReal() const
{
    if (kind() == Kind::real)
        return std::get<double>(v_);
    // Integers beyond 2^53 may be rounded here: 9007199254740993 reads as 9007199254740992.0.
    if (kind() == Kind::integer)
        return double(std::get<qint64>(v_));
    return 0;
}

QString OrderedJson::toString() const
{
    return kind() == Kind::string ? std::get<QString>(v_) : QString();
}

const OrderedJsonArray &OrderedJson::toArray() const
{
    // Gives the returned reference something lasting to point at when the kind is not array.
    // Otherwise the reference is good only while some value still shares the array.
    static const OrderedJsonArray empty;
    return kind() == Kind::array ? *std::get<Array>(v_) : empty;
}

const OrderedJsonObject &OrderedJson::toObject() const
{
    static const OrderedJsonObject empty;
    return kind() == Kind::object ? *std::get<Object>(v_) : empty;
}

namespace {
// Copies runs of ordinary characters in one piece and breaks a run only at a character that needs
// an escape. Those are all single code units, so a surrogate pair is never cut between two runs.
void writeString(QByteArray &out, const QString &s)
{
    out += '"';
    qsizetype plainFrom = 0;
    auto flushPlain = [&](qsizetype upTo) {
        if (upTo > plainFrom)
            out += Helper::convertStringToUint8List(s.mid(plainFrom, upTo - plainFrom));
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t u = s[i].unicode();
        const char *escape = nullptr;
        switch (u) {
        case '"': escape = "\\\""; break;
        case '\\': escape = "\\\\"; break;
        case '\b': escape = "\\b"; break;
        case '\f': escape = "\\f"; break;
        case '\n': escape = "\\n"; break;
        case '\r': escape = "\\r"; break;
        case '\t': escape = "\\t"; break;
        default: break;
        }
        // Everything from 0x20 up, except the quote and the backslash, is written as it is,
        // non-ASCII text and the slash included.
        if (!escape && u >= 0x20)
            continue;
        flushPlain(i);
        plainFrom = i + 1;
        if (escape)
            out += escape;
        else
            out += QByteArray("\\u00") + QByteArray::number(u, 16).rightJustified(2, '0');
    }
    // Writes what follows the last escape, or the whole text when nothing was escaped.
    flushPlain(s.size());
    out += '"';
}

QByteArray realText(double d)
{
    // JSON has no notation for NaN or infinity. The exception leaves toJson() before it returns,
    // so no half-written text gets out.
    if (!std::isfinite(d))
        throw FormatError(QStringLiteral("A JSON number must be finite"));
    // Whole numbers below 1e21 are written out in full with ".0": 3.0 gives 3.0 and 1e20 gives
    // 100000000000000000000.0. Larger ones and fractions take the shortest form below, so 1e21
    // gives 1e+21.
    if (d == std::floor(d) && std::fabs(d) < 1e21) {
        // Exact below 2^53; beyond it (and past 64 bits, where a cast would overflow)
        // the shortest digits that read back as the same double, padded with zeros.
        if (std::fabs(d) < 9007199254740992.0)
            return QByteArray::number(qint64(d)) + ".0";
        return QByteArray::number(d, 'f', QLocale::FloatingPointShortest) + ".0";
    }
    return QString::number(d, 'g', QLocale::FloatingPointShortest).toLatin1();
}

// Appends v to out and calls itself for nested values, so the stack depth follows the nesting of
// the value.
void write(QByteArray &out, const OrderedJson &v)
{
    switch (v.kind()) {
    case OrderedJson::Kind::null: out += "null"; break;
    case OrderedJson::Kind::boolean: out += v.toBool() ? "true" : "false"; break;
    case OrderedJson::Kind::integer: out += QByteArray::number(v.toInteger()); break;
    case OrderedJson::Kind::real: out += realText(v.toReal()); break;
    case OrderedJson::Kind::string: writeString(out, v.toString()); break;
    case OrderedJson::Kind::array: {
        out += '[';
        bool first = true;
        for (const auto &e : v.toArray()) {
            if (!first)
                out += ',';
            first = false;
            write(out, e);
        }
        out += ']';
        break;
    }
    case OrderedJson::Kind::object: {
        out += '{';
        bool first = true;
        // Entries are written in list order, without sorting, so two objects built in a different
        // order give different text.
        for (const auto &[key, value] : v.toObject()) {
            if (!first)
                out += ',';
            first = false;
            writeString(out, key);
            out += ':';
            write(out, value);
        }
        out += '}';
        break;
    }
    }
}
} // namespace

QByteArray OrderedJson::toJson() const
{
    QByteArray out;
    write(out, *this);
    return out;
}

QJsonValue OrderedJson::toQJsonValue() const
{
    switch (kind()) {
    case Kind::null: return QJsonValue(QJsonValue::Null);
    case Kind::boolean: return toBool();
    case Kind::integer: return toInteger();
    case Kind::real: return toReal();
    case Kind::string: return toString();
    case Kind::array: {
        QJsonArray a;
        for (const auto &e : toArray())
            a.append(e.toQJsonValue());
        return a;
    }
    case Kind::object: {
        // QJsonObject sorts its keys, so the insertion order is lost in this direction.
        QJsonObject o;
        for (const auto &[k, e] : toObject())
            o.insert(k, e.toQJsonValue());
        return o;
    }
    }
    return {};
}

OrderedJson OrderedJson::fromQJsonValue(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool: return value.toBool();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Below 2^53 a whole double stands for exactly one integer, so 3.0 becomes the integer 3
        // and is written without ".0". From 2^53 on, the value stays a real.
        if (d == std::floor(d) && std::fabs(d) < 9007199254740992.0)
            return qint64(d);
        return d;
    }
    case QJsonValue::String: return value.toString();
    case QJsonValue::Array: {
        OrderedJsonArray a;
        for (const auto &e : value.toArray())
            a.append(fromQJsonValue(e));
        return a;
    }
    case QJsonValue::Object: {
        OrderedJsonObject o;
        // toObject() returns a new object on each call; the local keeps begin() and end() on the
        // same one.
        const QJsonObject obj = value.toObject();
        for (auto it = obj.begin(); it != obj.end(); ++it)
            o.insert(it.key(), fromQJsonValue(it.value()));
        return o;
    }
    // Both null and undefined become null.
    default: return {};
    }
}

bool operator==(const OrderedJson &a, const OrderedJson &b)
{
    // Integer 1 and real 1.0 are unequal because their kinds differ. Objects compare as ordered
    // lists, so the same pairs in another order are unequal too.
    if (a.kind() != b.kind())
        return false;
    switch (a.kind()) {
    case OrderedJson::Kind::null: return true;
    case OrderedJson::Kind::boolean: return a.toBool() == b.toBool();
    case OrderedJson::Kind::integer: return a.toInteger() == b.toInteger();
    case OrderedJson::Kind::real: return a.toReal() == b.toReal();
    case OrderedJson::Kind::string: return a.toString() == b.toString();
    case OrderedJson::Kind::array: return a.toArray() == b.toArray();
    case OrderedJson::Kind::object: return a.toObject() == b.toObject();
    }
    return false;
}

OrderedJsonObject::OrderedJsonObject(std::initializer_list<Entry> entries)
{
    // Going through insert() keeps keys unique: a=1, b=2, a=3 ends as a=3, b=2.
    for (const auto &e : entries)
        insert(e.first, e.second);
}

// Searches the whole list for the key, so building an object of n keys costs about n²/2
// comparisons. Keys stay unique as long as entries are added only here, which is why value() may
// stop at the first match.
void OrderedJsonObject::insert(const QString &key, OrderedJson value)
{
    for (auto &e : entries_) {
        if (e.first == key) {
            e.second = std::move(value);
            return;
        }
    }
    entries_.append({key, std::move(value)});
}

bool OrderedJsonObject::contains(const QString &key) const
{
    for (const auto &e : entries_)
        if (e.first == key)
            return true;
    return false;
}

// A stored null and an absent key give the same answer; contains() tells them apart.
OrderedJson OrderedJsonObject::value(const QString &key) const
{
    for (const auto &e : entries_)
        if (e.first == key)
            return e.second;
    return {};
}

void OrderedJsonObject::remove(const QString &key)
{
    entries_.removeIf([&](const Entry &e) { return e.first == key; });
}

QList<QString> OrderedJsonObject::keys() const
{
    QList<QString> k;
    for (const auto &e : entries_)
        k.append(e.first);
    return k;
}
