#pragma once

#include <QString>

// New 12-byte object ids as 24 lowercase hexadecimal characters: 4 bytes of seconds,
// 5 random bytes fixed per process, 3 bytes of an incrementing counter.
namespace ObjectId {
QString generate();
bool isValid(const QString &text);
}
