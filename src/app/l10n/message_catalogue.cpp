/*
 * Finds a message by key and turns it into finished text. An entry holds either a text or a
 * function pointer, and a null pointer marks the fixed kind.
 */
#include "app/l10n/message_catalogue.h"

#include <stdexcept>

MessageEntry MessageEntry::fixed(QString text)
{
    MessageEntry entry;
    entry.text_ = std::move(text);
    return entry;
}

MessageEntry MessageEntry::function(Function function, int arity)
{
    MessageEntry entry;
    entry.function_ = function;
    entry.arity_ = arity;
    return entry;
}

QString MessageEntry::evaluate(const QVariantList &arguments) const
{
    if (!function_)
        return text_;
    // Checked before the call, so a function can index its arguments up to its arity.
    if (arguments.size() != arity_)
        throw std::invalid_argument("message function takes " + std::to_string(arity_) + " arguments, got "
                                    + std::to_string(arguments.size()));
    return function_(arguments);
}

MessageCatalogue::MessageCatalogue(QString localeName, Messages messages)
    : localeName_(std::move(localeName)), messages_(std::move(messages))
{
}

std::optional<QString> MessageCatalogue::lookupMessage(const QString &key, const QVariantList &arguments) const
{
    const auto it = messages_.constFind(key);
    // A missing key gives nothing rather than an empty text, so the caller can tell the two apart.
    if (it == messages_.constEnd())
        return std::nullopt;
    return it->evaluate(arguments);
}
