// The request and answer values of the HTTP client: headers by name, origins.
#include "data/datasources/remote/http_client.h"

#include <algorithm>

namespace {

// Header names compare without regard to case.
bool sameName(const QByteArray &a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The first match wins when a name occurs more than once. A missing header and an empty one both
// give an empty result; hasHeader tells them apart.
QByteArray firstValue(const HttpHeaders &headers, QByteArrayView name)
{
    for (const auto &[n, v] : headers) {
        if (sameName(n, name))
            return v;
    }
    return {};
}

} // namespace

QByteArray HttpRequest::header(QByteArrayView name) const
{
    return firstValue(headers, name);
}

bool HttpRequest::hasHeader(QByteArrayView name) const
{
    return std::any_of(headers.begin(), headers.end(), [&](const auto &h) { return sameName(h.first, name); });
}

void HttpRequest::setHeader(const QByteArray &name, const QByteArray &value)
{
    // Names are stored in lower case, which the exact comparison below relies on.
    const QByteArray lower = name.toLower();
    for (auto &h : headers) {
        if (h.first == lower) {
            h.second = value;
            return;
        }
    }
    headers.append({lower, value});
}

void HttpRequest::removeHeader(QByteArrayView name)
{
    headers.removeIf([&](const auto &h) { return sameName(h.first, name); });
}

QByteArray HttpResponse::header(QByteArrayView name) const
{
    return firstValue(headers, name);
}

bool isSameOrigin(const QUrl &a, const QUrl &b)
{
    const QString scheme = a.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1;
    return scheme == b.scheme().toLower() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(defaultPort) == b.port(defaultPort);
}
