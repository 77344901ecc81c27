#pragma once

#include "app/l10n/message_catalogue.h"

#include <QCoroTask>
#include <QMap>
#include <QString>
#include <functional>

// Registration of the English and Chinese catalogues with the message lookup.
namespace messages_all {

using LibraryLoader = std::function<QCoro::Task<void>()>;

// The catalogue languages, each with its loader. Both catalogues are part of the
// program, so every loader is complete at once.
const QMap<QString, LibraryLoader> &_deferredLibraries();

// Registers the catalogue of the name's language (the name itself, its canonical form
// or its language part): true when one was found, false when none, in which case
// nothing is installed or registered.
QCoro::Task<bool> initializeMessages(QString localeName);

// "en" gives the English catalogue, "zh" the Chinese one, any other name none.
const MessageCatalogue *_findExact(const QString &localeName);
// Whether _findExact gives a catalogue; any failure counts as false.
bool _messagesExistFor(const QString &localeName);
// _findExact of the first of the name, its canonical form and its language part for
// which messages exist, or none.
const MessageCatalogue *_findGeneratedMessagesFor(const QString &localeName);

}  // namespace messages_all
