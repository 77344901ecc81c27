#pragma once

#include <QString>
#include <array>
#include <optional>
#include <string_view>

// Names of an enumeration's values, by position. Specialised next to each enumeration:
//   template <> struct EnumNames<PageType> { static constexpr std::string_view type = "PageType";
//       static constexpr std::array<std::string_view, 4> values{"page", "group", ...}; };
template <class E>
struct EnumNames;

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires { EnumNames<E>::values; };

template <NamedEnum E>
constexpr int enumPosition(E value)
{
    return static_cast<int>(value);
}

// The value at a stored position, or nothing when the position is out of range.
template <NamedEnum E>
constexpr std::optional<E> enumFromPosition(qint64 position)
{
    if (position < 0 || position >= qint64(EnumNames<E>::values.size()))
        return std::nullopt;
    return static_cast<E>(position);
}

template <NamedEnum E>
QString enumName(E value)
{
    const auto name = EnumNames<E>::values.at(std::size_t(enumPosition(value)));
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

// "SyncStatus.readyToPull"
template <NamedEnum E>
QString enumText(E value)
{
    const auto type = EnumNames<E>::type;
    return QString::fromLatin1(type.data(), qsizetype(type.size())) + QLatin1Char('.') + enumName(value);
}

template <NamedEnum E>
std::optional<E> enumFromName(const QString &name)
{
    for (std::size_t i = 0; i < EnumNames<E>::values.size(); ++i) {
        const auto v = EnumNames<E>::values[i];
        if (name == QLatin1String(v.data(), qsizetype(v.size())))
            return static_cast<E>(i);
    }
    return std::nullopt;
}
