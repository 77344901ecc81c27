#pragma once

// One field table per value record drives its text form and its hash, so that no
// field can be left out of either. Equality is the defaulted operator==, which
// already compares every field in declaration order.
//
//   struct Tag { QString title; ... VELU_RECORD(Tag) };
//   VELU_FIELDS(Tag, VELU_FIELD(Tag, title), ..., VELU_SECRET(Tag, password))

#include "core/utils/box.h"
#include "core/utils/date_time.h"
#include "core/utils/enum_names.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <cmath>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace record {

template <class C, class M>
struct Field {
    const char *name;
    M C::*member;
    bool secret;
};

template <class T>
concept Record = requires(const T &t) {
    T::typeName;
    T::fieldTable();
};

template <class T>
struct IsSequence : std::false_type {};
template <class T>
struct IsSequence<QList<T>> : std::true_type {};
template <class T>
struct IsSequence<std::vector<T>> : std::true_type {};

inline const QString &mask()
{
    static const QString m = QStringLiteral("******");
    return m;
}

template <class T>
QString text(const T &value);

template <class R>
QString recordText(const R &r)
{
    QString out = QString::fromLatin1(R::typeName) + QLatin1Char('(');
    bool first = true;
    std::apply(
        [&](const auto &...field) {
            ((out += (first ? QString() : QStringLiteral(", ")) + QString::fromLatin1(field.name) +
                     QStringLiteral(": ") + (field.secret ? mask() : text(r.*(field.member))),
              first = false),
             ...);
        },
        R::fieldTable());
    return out + QLatin1Char(')');
}

// Text of one value, as it appears inside a record's text form.
template <class T>
QString text(const T &value)
{
    if constexpr (std::is_same_v<T, QString>) {
        return value;
    } else if constexpr (std::is_same_v<T, bool>) {
        return value ? QStringLiteral("true") : QStringLiteral("false");
    } else if constexpr (std::is_floating_point_v<T>) {
        // Whole numbers keep one decimal so a real field reads as one ("0.0"); only
        // those within 64 bits are cast (a stored profile may hold any number).
        if (std::fabs(value) < 9.2e18 && value == double(qint64(value)))
            return QString::number(qint64(value)) + QStringLiteral(".0");
        return QString::number(value, 'g', 17);
    } else if constexpr (std::is_integral_v<T>) {
        return QString::number(value);
    } else if constexpr (NamedEnum<T>) {
        return enumText(value);
    } else if constexpr (std::is_same_v<T, DateTime>) {
        return value.toString();
    } else if constexpr (requires { value.has_value(); *value; }) {
        return value.has_value() ? text(*value) : QStringLiteral("null");
    } else if constexpr (IsSequence<T>::value) {
        QStringList parts;
        for (const auto &e : value)
            parts << text(e);
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    } else if constexpr (Record<T>) {
        return recordText(value);
    } else {
        static_assert(sizeof(T) == 0, "no text form for this field type");
    }
}

template <class T>
size_t hashValue(const T &value, size_t seed);

template <class R>
size_t recordHash(const R &r, size_t seed)
{
    size_t h = qHash(QLatin1String(R::typeName), seed);
    std::apply([&](const auto &...field) { ((h = hashValue(r.*(field.member), h)), ...); }, R::fieldTable());
    return h;
}

template <class T>
size_t hashValue(const T &value, size_t seed)
{
    if constexpr (NamedEnum<T>) {
        return qHashMulti(seed, int(value));
    } else if constexpr (requires { value.has_value(); *value; }) {
        return value.has_value() ? hashValue(*value, qHashMulti(seed, 1)) : qHashMulti(seed, 0);
    } else if constexpr (IsSequence<T>::value) {
        size_t h = qHashMulti(seed, value.size());
        for (const auto &e : value)
            h = hashValue(e, h);
        return h;
    } else if constexpr (Record<T>) {
        return recordHash(value, seed);
    } else {
        return qHashMulti(seed, value);
    }
}

} // namespace record

#define VELU_RECORD(Type)                                                                          \
    bool operator==(const Type &) const = default;                                                 \
    VELU_RECORD_MEMBERS(Type)

// A record holding a type that is still incomplete where it is defined (a story's pages):
// clang checks a defaulted comparison at once, so it is declared here and defaulted with
// VELU_DEFAULT_EQUALITY(Type) after that type is complete.
#define VELU_RECORD_DEFERRED_EQUALITY(Type)                                                        \
    bool operator==(const Type &) const;                                                           \
    VELU_RECORD_MEMBERS(Type)
#define VELU_DEFAULT_EQUALITY(Type) inline bool Type::operator==(const Type &) const = default;

#define VELU_RECORD_MEMBERS(Type)                                                                  \
    /* Copy, then assign: `p.copyWith([](Page &c) { c.title = "x"; c.parent.reset(); })`. */       \
    template <class F>                                                                             \
    Type copyWith(F &&change) const                                                                \
    {                                                                                              \
        Type copy = *this;                                                                         \
        std::forward<F>(change)(copy);                                                             \
        return copy;                                                                               \
    }                                                                                              \
    QString toString() const;                                                                      \
    static constexpr const char *typeName = #Type;                                                 \
    static auto fieldTable();

#define VELU_FIELD(Type, name) ::record::Field<Type, decltype(Type::name)>{#name, &Type::name, false}
#define VELU_SECRET(Type, name) ::record::Field<Type, decltype(Type::name)>{#name, &Type::name, true}

#define VELU_FIELDS(Type, ...)                                                                     \
    inline auto Type::fieldTable() { return std::make_tuple(__VA_ARGS__); }                        \
    inline QString Type::toString() const { return ::record::recordText(*this); }                  \
    inline size_t qHash(const Type &value, size_t seed = 0) { return ::record::recordHash(value, seed); }
