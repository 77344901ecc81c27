#pragma once

#include <QHash>
#include <QString>
#include <QVariantList>
#include <optional>

// One message of a catalogue: a fixed text, or a function of the message's arguments.
class MessageEntry {
public:
    using Function = QString (*)(const QVariantList &arguments);

    static MessageEntry fixed(QString text);
    static MessageEntry function(Function function, int arity);

    bool isFunction() const { return function_ != nullptr; }
    int arity() const { return arity_; }
    // The finished text. A fixed text ignores the arguments; a function throws
    // std::invalid_argument when it is given the wrong number of them.
    QString evaluate(const QVariantList &arguments) const;

private:
    MessageEntry() = default;
    QString text_;
    Function function_ = nullptr;
    int arity_ = 0;
};

// The messages of one language by key. Built once and never changed afterwards.
class MessageCatalogue {
public:
    using Messages = QHash<QString, MessageEntry>;

    MessageCatalogue(const MessageCatalogue &) = delete;
    MessageCatalogue &operator=(const MessageCatalogue &) = delete;

    const QString &localeName() const { return localeName_; }
    const Messages &messages() const { return messages_; }
    // Nothing when the catalogue has no entry for the key.
    std::optional<QString> lookupMessage(const QString &key, const QVariantList &arguments) const;

protected:
    MessageCatalogue(QString localeName, Messages messages);
    ~MessageCatalogue() = default;

private:
    QString localeName_;
    Messages messages_;
};
