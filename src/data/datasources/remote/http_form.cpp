/*
 * Builds a form body, joining key=value pairs with "&" and percent-encoding both sides, so
 * separators inside a value stay data.
 */
#include "data/datasources/remote/http_form.h"

#include "data/datasources/remote/signature.h"

#include <QUrl>

QByteArray formEncode(const OrderedJsonObject &body)
{
    QByteArray out;
    for (const auto &[key, value] : body) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(Signature::valueText(value));
    }
    return out;
}
