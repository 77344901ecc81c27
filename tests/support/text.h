#pragma once

#include <QString>

// A QString from a u"" literal, for test tables written in Chinese and English alike.
inline QString s(const char16_t *text)
{
    return QString::fromUtf16(text);
}
