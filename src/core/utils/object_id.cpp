/*
 * Builds ids from the clock, a per-process random value and a counter, and checks the text form of
 * such ids.
 */
#include "core/utils/object_id.h"

#include "core/utils/date_time.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <atomic>

namespace ObjectId {

QString generate()
{
    static const quint64 processRandom = QRandomGenerator::system()->generate64();
    static std::atomic<quint32> counter{QRandomGenerator::system()->generate() & 0xFFFFFF};

    const quint32 seconds = quint32(DateTime::now().millisecondsSinceEpoch() / 1000);
    // The mask wraps 0xFFFFFF to 0; the atomic step gives concurrent callers different counts.
    const quint32 count = counter.fetch_add(1) & 0xFFFFFF;
    QByteArray bytes(12, '\0');
    // High byte first, so the ids' text sorts by second.
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((seconds >> (24 - 8 * i)) & 0xFF);
    for (int i = 0; i < 5; ++i)
        bytes[4 + i] = char((processRandom >> (8 * i)) & 0xFF);
    for (int i = 0; i < 3; ++i)
        bytes[9 + i] = char((count >> (16 - 8 * i)) & 0xFF);
    return QString::fromLatin1(bytes.toHex());
}

bool isValid(const QString &text)
{
    if (text.size() != 24)
        return false;
    // Uppercase digits are refused, as toHex() writes lowercase only.
    for (QChar c : text) {
        const bool hex = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
        if (!hex)
            return false;
    }
    return true;
}

} // namespace ObjectId
