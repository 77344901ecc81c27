#pragma once

#include "core/utils/date_time.h"
#include "core/utils/text_counts.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <optional>

// Small algorithms several parts of the program must compute identically.
class Helper {
public:
    Helper() = delete;

    // "yyyy-MM-dd HH:mm" of the date's own fields (no zone conversion); now when absent.
    static QString formatDate(std::optional<DateTime> date = std::nullopt);
    // 1 when first is newer, -1 when older, 0 when equal; segments compare as numbers
    // and a missing segment counts 0. Throws FormatError on anything but digits and dots.
    static int versionCompare(const QString &first, const QString &second);
    // Whether the platform reports a connection. Sends nothing anywhere.
    static QCoro::Task<bool> isConnected();
    static bool isSystemDarkMode();
    // Base64 HMAC-SHA1 of the text keyed by the request-signing key; "" for "".
    static QString hmacSha1(const QString &text);
    static QByteArray convertStringToUint8List(const QString &text);
    // Round trip through UTF-8: an unpaired surrogate becomes U+FFFD.
    static QString utf8Decode(const QString &text);
    // Removes the characters that may not stand in an exported file name.
    static QString filterFileName(const QString &text);
    // Latin-script words plus CJK characters, as shown beside the editor.
    static int wordCount(QStringView text);
    // Punctuation runs, added to the word count when the user asks for it.
    static int tokenCount(QStringView text);
    // Both counts in one pass. Neither kind of run reaches across a line feed (or any
    // other whitespace), so the counts of a text's lines add up to the text's.
    static TextCounts counts(QStringView text);
    // The data folder: VELUMARK_DATA_DIR, else the platform's application data location
    // (DataFolder::chosen); not created here.
    static QCoro::Task<QString> getDataPath();
    static QCoro::Task<QString> getApplicationDocumentPath();
    static QString dataPath();
    // 64-bit FNV-1a over UTF-16 code units (high byte, then low), made non-negative.
    static qint64 fastHash(QStringView text);
};
