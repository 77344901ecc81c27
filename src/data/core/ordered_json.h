#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <memory>
#include <utility>
#include <variant>

class OrderedJsonArray;
class OrderedJsonObject;

// A JSON value for request bodies: objects keep their insertion order and integers
// stay apart from reals, so a body is written (and signed) exactly as it was built.
class OrderedJson {
public:
    enum class Kind { null, boolean, integer, real, string, array, object };

    OrderedJson() = default;
    OrderedJson(std::nullptr_t) {}
    OrderedJson(bool b) : v_(b) {}
    OrderedJson(int i) : v_(qint64(i)) {}
    OrderedJson(qint64 i) : v_(i) {}
    OrderedJson(double d) : v_(d) {}
    OrderedJson(const QString &s) : v_(s) {}
    OrderedJson(const char *) = delete; // say QStringLiteral
    OrderedJson(const OrderedJsonArray &a);
    OrderedJson(const OrderedJsonObject &o);

    Kind kind() const;
    bool isNull() const { return kind() == Kind::null; }
    bool toBool() const;
    qint64 toInteger() const;
    double toReal() const; // integers too
    QString toString() const;
    const OrderedJsonArray &toArray() const;
    const OrderedJsonObject &toObject() const;

    // Compact JSON text, UTF-8. Reals that are whole keep ".0" ("1.0"), as the
    // service's own encoder writes them.
    QByteArray toJson() const;
    QJsonValue toQJsonValue() const;
    // QJsonValue has one number type: whole numbers come back as integers.
    static OrderedJson fromQJsonValue(const QJsonValue &value);

    friend bool operator==(const OrderedJson &a, const OrderedJson &b);

private:
    using Array = std::shared_ptr<const OrderedJsonArray>;
    using Object = std::shared_ptr<const OrderedJsonObject>;
    std::variant<std::monostate, bool, qint64, double, QString, Array, Object> v_;
};

class OrderedJsonArray {
public:
    OrderedJsonArray() = default;
    OrderedJsonArray(std::initializer_list<OrderedJson> items) : items_(items) {}
    void append(OrderedJson value) { items_.append(std::move(value)); }
    qsizetype size() const { return items_.size(); }
    bool isEmpty() const { return items_.isEmpty(); }
    const OrderedJson &at(qsizetype i) const { return items_.at(i); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    bool operator==(const OrderedJsonArray &) const = default;

private:
    QList<OrderedJson> items_;
};

class OrderedJsonObject {
public:
    using Entry = std::pair<QString, OrderedJson>;
    OrderedJsonObject() = default;
    OrderedJsonObject(std::initializer_list<Entry> entries);
    // Replaces the value of an existing key in place; otherwise appends.
    void insert(const QString &key, OrderedJson value);
    bool contains(const QString &key) const;
    // Null when the key is absent.
    OrderedJson value(const QString &key) const;
    void remove(const QString &key);
    QList<QString> keys() const;
    qsizetype size() const { return entries_.size(); }
    bool isEmpty() const { return entries_.isEmpty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    QByteArray toJson() const { return OrderedJson(*this).toJson(); }
    bool operator==(const OrderedJsonObject &) const = default;

private:
    QList<Entry> entries_;
};
