/*
 * Keeps cookies in memory and in one credential store entry, and picks those that go with a
 * request. Set-cookie lines and Qt cookies both become ParsedCookie values, which are applied to
 * the list by slot and written back as JSON. The public operations on the state take turns on a
 * shared mutex; except for deleteAll, they then make sure the entry is loaded, which also moves
 * old cookie files into the store. A failed write undoes the change in memory.
 */
#include "data/datasources/remote/persistent_cookie_jar.h"

#include "core/platform/clock.h"
#include "core/platform/credential_store.h"
#include "core/platform/platform_services.h"
#include "core/utils/async_mutex.h"
#include "core/utils/logger.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

namespace {

// One cookie as the jar holds it. hostOnly, domain, path and name form its slot: a new cookie with
// the same four replaces the old one.
struct StoredCookie {
    QString name;
    QByteArray value;
    QString domain; // the host of a host cookie, the domain of a domain cookie; lower case
    // True means the request's host must equal domain; false lets subdomains match too. As part of
    // the slot, it lets a host cookie and a domain cookie of one name exist side by side.
    bool hostOnly = true;
    QString path = QStringLiteral("/");
    std::optional<qint64> expiresMs; // absolute; none: no expiry
    bool secure = false;
    bool httpOnly = false;
    QString sameSite;
    qint64 createdMs = 0;

    bool sameSlot(const StoredCookie &o) const
    {
        return hostOnly == o.hostOnly && domain == o.domain && path == o.path && name == o.name;
    }
    bool isExpired(qint64 nowMs) const { return expiresMs && *expiresMs <= nowMs; }
};

// A parsed set-cookie line: the cookie, or a deletion when it has already expired.
struct ParsedCookie {
    StoredCookie cookie;
    bool expired = false;
};

qint64 nowMs()
{
    return PlatformServices::clock().now().millisecondsSinceEpoch();
}

QString requestPath(const QUrl &url)
{
    const QString path = url.path(QUrl::FullyEncoded);
    return path.isEmpty() ? QStringLiteral("/") : path;
}

// RFC 6265 5.1.4: the directory of the request path.
QString defaultPath(const QUrl &url)
{
    const QString path = url.path(QUrl::FullyEncoded);
    if (path.isEmpty() || !path.startsWith(QLatin1Char('/')))
        return QStringLiteral("/");
    // "/a/b/c" has its last slash at index 4 and gives "/a/b"; "/a" has it at 0 and gives "/".
    const qsizetype last = path.lastIndexOf(QLatin1Char('/'));
    return last <= 0 ? QStringLiteral("/") : path.left(last);
}

// Matches whole path segments: cookie path "/foo" covers "/foo/x" but not "/foobar", where the
// character at index 4 is "b".
bool pathMatches(const QString &cookiePath, const QString &path)
{
    if (cookiePath == path)
        return true;
    if (!path.startsWith(cookiePath))
        return false;
    // Here path starts with cookiePath but is not equal to it, so it is longer and the index
    // exists.
    return cookiePath.endsWith(QLatin1Char('/')) || path.at(cookiePath.size()) == QLatin1Char('/');
}

bool isIpAddress(const QString &host)
{
    return !QHostAddress(host).isNull();
}

// RFC 6265 5.1.3.
bool domainMatches(const QString &host, const QString &domain)
{
    if (host == domain)
        return true;
    return !isIpAddress(host) && host.endsWith(QLatin1Char('.') + domain);
}

bool appliesTo(const StoredCookie &c, const QUrl &url)
{
    const QString host = url.host().toLower();
    const bool hostOk = c.hostOnly ? host == c.domain : domainMatches(host, c.domain);
    if (!hostOk || !pathMatches(c.path, requestPath(url)))
        return false;
    return !c.secure || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

// The latest time a cookie may carry: 100,000,000 days after the epoch, the end of
// the range of JavaScript dates (and of QDateTime's conversions here). A later
// expiry, however it is written, becomes this one.
constexpr qint64 latestMs = 8'640'000'000'000'000;

qint64 clampMs(qint64 ms)
{
    return std::clamp(ms, -latestMs, latestMs);
}

// A stored time in milliseconds; a value beyond the range (or not a number) is clamped.
qint64 msFromDouble(double d)
{
    if (std::isnan(d))
        return 0;
    // The clamp must come before the conversion, because converting a double outside the range of
    // qint64 is undefined.
    return qint64(std::clamp(d, double(-latestMs), double(latestMs)));
}

// RFC 6265 5.2.2: an optional "-" and digits; anything else ignores the attribute. A
// number too long for 64 bits is taken as the longest lifetime.
std::optional<qint64> parseDeltaSeconds(const QByteArray &value)
{
    const bool negative = value.startsWith('-');
    const QByteArray digits = negative ? value.mid(1) : value;
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    bool ok = false;
    const qint64 seconds = digits.toLongLong(&ok);
    // The cap is latestMs in seconds, 8,640,000,000,000, so the later multiplication by 1000
    // cannot overflow. A number of twenty nines does not fit 64 bits and takes the cap.
    const qint64 magnitude = ok ? std::min(seconds, latestMs / 1000) : latestMs / 1000;
    return negative ? -magnitude : magnitude;
}

std::optional<qint64> parseExpires(const QByteArray &value)
{
    // The value is wrapped in a dummy cookie so that Qt's cookie parser reads the date. A date it
    // cannot read counts as no expiry.
    const QList<QNetworkCookie> parsed = QNetworkCookie::parseCookies("x=y; expires=" + value);
    if (parsed.isEmpty() || !parsed.first().expirationDate().isValid())
        return std::nullopt;
    return parsed.first().expirationDate().toMSecsSinceEpoch();
}

// One set-cookie line received from `url`. createdSeconds is the storing time that
// cookie files of an earlier version carry (";_crt="); Max-Age counts from it.
std::optional<ParsedCookie> parseSetCookie(const QByteArray &line, const QUrl &url, qint64 now,
                                           bool allowCreatedAttribute = false)
{
    const QList<QByteArray> parts = line.split(';');
    const QByteArray first = parts.value(0);
    // Only the first "=" separates: "a=b=c" has the name "a" and the value "b=c". Without "=" or a
    // name the line is refused.
    const qsizetype eq = first.indexOf('=');
    if (eq < 0)
        return std::nullopt;
    StoredCookie c;
    c.name = QString::fromLatin1(first.left(eq).trimmed());
    c.value = first.mid(eq + 1).trimmed();
    if (c.name.isEmpty())
        return std::nullopt;

    const QString host = url.host().toLower();
    std::optional<qint64> maxAge;
    std::optional<qint64> expires;
    std::optional<QString> domain;
    std::optional<QString> path;
    std::optional<qint64> createdSeconds;
    // Attributes are collected here and judged after the loop, because Max-Age beats Expires
    // whatever their order. An invalid Max-Age, an empty Domain or a relative Path leaves an
    // earlier value standing.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray attribute = parts[i].trimmed();
        const qsizetype aeq = attribute.indexOf('=');
        const QByteArray key = (aeq < 0 ? attribute : attribute.left(aeq)).trimmed().toLower();
        const QByteArray value = aeq < 0 ? QByteArray() : attribute.mid(aeq + 1).trimmed();
        if (key == "max-age") {
            if (const auto seconds = parseDeltaSeconds(value))
                maxAge = seconds;
        } else if (key == "expires") {
            expires = parseExpires(value);
        } else if (key == "domain") {
            // ".Example.com" and "example.com" both become "example.com", the form domainMatches
            // expects.
            QString d = QString::fromLatin1(value).toLower();
            if (d.startsWith(QLatin1Char('.')))
                d.remove(0, 1);
            if (!d.isEmpty())
                domain = d;
        } else if (key == "path") {
            if (value.startsWith('/'))
                path = QString::fromLatin1(value);
        } else if (key == "secure") {
            c.secure = true;
        } else if (key == "httponly") {
            c.httpOnly = true;
        } else if (key == "samesite") {
            c.sameSite = QString::fromLatin1(value);
        } else if (key == "_crt" && allowCreatedAttribute) {
            // Seconds since the epoch; a value outside the range of times is ignored.
            bool ok = false;
            const qint64 seconds = value.toLongLong(&ok);
            if (ok && seconds >= 0 && seconds <= latestMs / 1000)
                createdSeconds = seconds;
        }
    }

    if (domain) {
        // A cookie for a domain that does not cover the answering host is refused.
        if (!domainMatches(host, *domain))
            return std::nullopt;
        c.domain = *domain;
        c.hostOnly = false;
    } else {
        c.domain = host;
        c.hostOnly = true;
    }
    c.path = path.value_or(defaultPath(url));
    // Max-Age counts from this time: now for a live answer, or the recorded time for an old file's
    // cookie that carries one.
    c.createdMs = createdSeconds ? *createdSeconds * 1000 : now;

    ParsedCookie result{c, false};
    // Max-Age wins over Expires. With createdMs 1,000,000 and max-age=60 the cookie expires at
    // 1,060,000. Zero or a negative number deletes the cookie at once, whatever the creation time.
    if (maxAge) {
        if (*maxAge <= 0)
            result.expired = true;
        else
            result.cookie.expiresMs = clampMs(c.createdMs + *maxAge * 1000);
    } else if (expires) {
        result.cookie.expiresMs = clampMs(*expires);
    }
    // Catches an Expires in the past, the usual way to delete a cookie, and an old file's cookie
    // whose Max-Age has run out since.
    if (result.cookie.isExpired(now))
        result.expired = true;
    return result;
}

// Each byte of the value becomes one Latin-1 character and fromJson turns it back, so bytes
// outside ASCII survive. Times fit a double exactly, since latestMs is below 2^53 (about
// 9,007,000,000,000,000).
QJsonObject toJson(const StoredCookie &c)
{
    QJsonObject o{{QStringLiteral("name"), c.name},
                  {QStringLiteral("value"), QString::fromLatin1(c.value)},
                  {QStringLiteral("domain"), c.domain},
                  {QStringLiteral("hostOnly"), c.hostOnly},
                  {QStringLiteral("path"), c.path},
                  {QStringLiteral("secure"), c.secure},
                  {QStringLiteral("httpOnly"), c.httpOnly},
                  {QStringLiteral("sameSite"), c.sameSite},
                  {QStringLiteral("created"), double(c.createdMs)}};
    if (c.expiresMs)
        o.insert(QStringLiteral("expires"), double(*c.expiresMs));
    return o;
}

// Missing fields take defaults, with hostOnly true as the narrower choice. An entry without a name
// or domain is dropped, since it could not match a host properly.
std::optional<StoredCookie> fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    StoredCookie c;
    c.name = o.value(QStringLiteral("name")).toString();
    c.value = o.value(QStringLiteral("value")).toString().toLatin1();
    c.domain = o.value(QStringLiteral("domain")).toString();
    c.hostOnly = o.value(QStringLiteral("hostOnly")).toBool(true);
    c.path = o.value(QStringLiteral("path")).toString(QStringLiteral("/"));
    c.secure = o.value(QStringLiteral("secure")).toBool();
    c.httpOnly = o.value(QStringLiteral("httpOnly")).toBool();
    c.sameSite = o.value(QStringLiteral("sameSite")).toString();
    c.createdMs = msFromDouble(o.value(QStringLiteral("created")).toDouble());
    if (o.value(QStringLiteral("expires")).isDouble())
        c.expiresMs = msFromDouble(o.value(QStringLiteral("expires")).toDouble());
    if (c.name.isEmpty() || c.domain.isEmpty())
        return std::nullopt;
    return c;
}

QString serialize(const QList<StoredCookie> &cookies)
{
    QJsonArray list;
    for (const StoredCookie &c : cookies)
        list.append(toJson(c));
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("version"), 1}, {QStringLiteral("cookies"), list}})
            .toJson(QJsonDocument::Compact));
}

// Replaces the cookie in its slot (keeping the first creation time, RFC 6265
// 5.3.11.3), adds it, or removes the slot for an expired one. True when anything
// changed.
bool apply(QList<StoredCookie> &cookies, const ParsedCookie &parsed)
{
    const auto it = std::find_if(cookies.begin(), cookies.end(),
                                 [&](const StoredCookie &c) { return c.sameSlot(parsed.cookie); });
    // Deleting a cookie that is not held changes nothing, and returning false spares
    // applyAndPersist a write.
    if (parsed.expired) {
        if (it == cookies.end())
            return false;
        cookies.erase(it);
        return true;
    }
    if (it == cookies.end()) {
        cookies.append(parsed.cookie);
        return true;
    }
    StoredCookie replacement = parsed.cookie;
    replacement.createdMs = it->createdMs;
    *it = replacement;
    return true;
}

// ---- cookie files of an earlier version -------------------------------------------

QString legacyFolder(const QString &dataPath)
{
    return QDir(dataPath).filePath(QStringLiteral(".cookies/ie0_ps1"));
}

std::optional<QJsonValue> readJsonFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
}

// A host name that can only name a file inside the folder.
bool isPlainFileName(const QString &name)
{
    // The names may come from the contents of .index, so an entry such as "../x" must be refused.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

// path -> name -> cookie text, for cookies received from `url`'s host. The cookie
// keeps the slot it was filed under.
void readLegacyPaths(const QJsonObject &paths, const QString &domain, bool hostOnly, qint64 now,
                     QList<StoredCookie> &out)
{
    for (auto p = paths.begin(); p != paths.end(); ++p) {
        if (!p.value().isObject())
            continue;
        const QJsonObject names = p.value().toObject();
        for (auto n = names.begin(); n != names.end(); ++n) {
            if (!n.value().isString())
                continue;
            // The text is parsed as if it came over https from the domain it was filed under; a
            // Domain attribute that does not cover that domain gets the cookie refused.
            QUrl from;
            from.setScheme(QStringLiteral("https"));
            from.setHost(domain);
            // The added "/x" lets defaultPath give the key back: "/a" becomes "/a/x", whose
            // directory is "/a".
            from.setPath(p.key().startsWith(QLatin1Char('/')) ? p.key() + QStringLiteral("/x") : QStringLiteral("/x"));
            auto parsed = parseSetCookie(n.value().toString().toUtf8(), from, now, true);
            if (!parsed || parsed->expired)
                continue;
            // Set after parsing, because a Domain attribute in the text would have made hostOnly
            // false.
            parsed->cookie.domain = domain;
            parsed->cookie.hostOnly = hostOnly;
            if (p.key().startsWith(QLatin1Char('/')))
                parsed->cookie.path = p.key();
            out.append(parsed->cookie);
        }
    }
}

QList<StoredCookie> readLegacyFolder(const QString &folder, qint64 now)
{
    QList<StoredCookie> cookies;
    const QDir dir(folder);
    QStringList hosts;
    // When .index holds an array, it names the host files. Otherwise the folder is listed, hidden
    // files included, without the two files that do not stand for hosts.
    if (const auto index = readJsonFile(dir.filePath(QStringLiteral(".index"))); index && index->isArray()) {
        for (const QJsonValue &host : index->toArray()) {
            if (host.isString())
                hosts.append(host.toString());
        }
    } else {
        hosts = dir.entryList(QDir::Files | QDir::Hidden);
        hosts.removeAll(QStringLiteral(".index"));
        hosts.removeAll(QStringLiteral(".domains"));
    }
    for (const QString &host : std::as_const(hosts)) {
        if (!isPlainFileName(host))
            continue;
        const auto paths = readJsonFile(dir.filePath(host));
        if (paths && paths->isObject())
            readLegacyPaths(paths->toObject(), host.toLower(), true, now, cookies);
    }
    // Domain cookies share one file with an extra level, domain -> path -> name, and get hostOnly
    // false.
    if (const auto domains = readJsonFile(dir.filePath(QStringLiteral(".domains"))); domains && domains->isObject()) {
        const QJsonObject byDomain = domains->toObject();
        for (auto d = byDomain.begin(); d != byDomain.end(); ++d) {
            QString domain = d.key().toLower();
            if (domain.startsWith(QLatin1Char('.')))
                domain.remove(0, 1);
            if (!domain.isEmpty() && d.value().isObject())
                readLegacyPaths(d.value().toObject(), domain, false, now, cookies);
        }
    }
    return cookies;
}

} // namespace

// Shared by the jar and its running coroutines, which hold their own shared_ptr, so it outlives a
// jar destroyed while an operation is suspended. loaded and cookies may be used only during a
// turn.
struct PersistentCookieJarState {
    std::shared_ptr<CredentialStore> store;
    QString dataPath;
    AsyncMutex turns;
    bool loaded = false;
    QList<StoredCookie> cookies;
};

PersistentCookieJar::PersistentCookieJar(std::shared_ptr<CredentialStore> store, QString dataPath)
    : state_(std::make_shared<PersistentCookieJarState>())
{
    state_->store = std::move(store);
    state_->dataPath = std::move(dataPath);
}

PersistentCookieJar::~PersistentCookieJar() = default;

namespace {

// Needs the caller's turn. It drops expired cookies from memory as well, and removes the entry
// when no cookie is left. The list is not restored here on failure; callers do that.
QCoro::Task<void> persist(std::shared_ptr<PersistentCookieJarState> state)
{
    const qint64 now = nowMs();
    state->cookies.removeIf([now](const StoredCookie &c) { return c.isExpired(now); });
    const QString entry = QString::fromLatin1(PersistentCookieJar::storeEntry);
    if (state->cookies.isEmpty()) {
        co_await state->store->remove(entry);
    } else {
        const QString contents = serialize(state->cookies);
        co_await state->store->write(entry, contents);
    }
}

// Loads the contents once; a failed load is tried again by the next operation.
QCoro::Task<void> ensureLoaded(std::shared_ptr<PersistentCookieJarState> state)
{
    if (state->loaded)
        co_return;
    const qint64 now = nowMs();
    QList<StoredCookie> cookies;
    const QString entry = QString::fromLatin1(PersistentCookieJar::storeEntry);
    const std::optional<QString> text = co_await state->store->read(entry);
    if (text) {
        const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
        // Damaged contents are logged rather than thrown, so they do not block requests; a later
        // write replaces them.
        if (!doc.isObject()) {
            Logger::error(QStringLiteral("The stored cookies cannot be read; starting without them"));
        } else {
            for (const QJsonValue &v : doc.object().value(QStringLiteral("cookies")).toArray()) {
                if (auto c = fromJson(v); c && !c->isExpired(now))
                    cookies.append(*c);
            }
        }
    }

    const QString folder = legacyFolder(state->dataPath);
    // An empty dataPath means no old files; QDir would otherwise look in the current directory.
    const bool hasLegacy = !state->dataPath.isEmpty() && QDir(folder).exists();
    if (hasLegacy) {
        // What the credential store holds is newer than the old files.
        for (const StoredCookie &old : readLegacyFolder(folder, now)) {
            // The list grows as old cookies are added, so of two old ones in one slot the first
            // read wins.
            const bool taken = std::any_of(cookies.begin(), cookies.end(),
                                           [&](const StoredCookie &c) { return c.sameSlot(old); });
            if (!taken)
                cookies.append(old);
        }
    }

    state->cookies = cookies;
    if (hasLegacy) {
        try {
            // The write must finish before the folder is deleted below, or a failure in between
            // would lose the cookies.
            co_await persist(state);
        } catch (...) {
            state->cookies.clear();
            throw; // the old files stay until a write succeeds
        }
        // A folder that cannot be deleted does not fail the operation, as its cookies are in the
        // store by now.
        if (!QDir(folder).removeRecursively())
            Logger::error(QStringLiteral("The old cookie files could not be deleted"));
        QDir(state->dataPath).rmdir(QStringLiteral(".cookies")); // only when empty
        Logger::info(QStringLiteral("Moved the old cookie files into the credential store"));
    }
    state->loaded = true;
}

// Keeps the given order. A domain cookie gets a leading dot, which saveCookies takes off again,
// and a cookie without expiry gets no date.
QList<QNetworkCookie> toNetworkCookies(const QList<StoredCookie> &cookies)
{
    QList<QNetworkCookie> out;
    out.reserve(cookies.size());
    for (const StoredCookie &c : cookies) {
        QNetworkCookie cookie(c.name.toLatin1(), c.value);
        // A host cookie has no domain: handed back to saveCookies it keeps its slot.
        if (!c.hostOnly)
            cookie.setDomain(QLatin1Char('.') + c.domain);
        cookie.setPath(c.path);
        if (c.expiresMs)
            cookie.setExpirationDate(QDateTime::fromMSecsSinceEpoch(*c.expiresMs, Qt::UTC));
        cookie.setSecure(c.secure);
        cookie.setHttpOnly(c.httpOnly);
        out.append(cookie);
    }
    return out;
}

// Applies the parsed cookies and writes the result; the contents stay as they were
// when the write fails.
QCoro::Task<void> applyAndPersist(std::shared_ptr<PersistentCookieJarState> state, QList<ParsedCookie> parsed)
{
    // Taken before apply, because a failed write must undo both the new cookies and the removal of
    // expired ones in persist.
    const QList<StoredCookie> before = state->cookies;
    bool changed = false;
    // apply stands left of ||, so it runs for every cookie; the other way round, one change would
    // skip the rest.
    for (const ParsedCookie &p : parsed)
        changed = apply(state->cookies, p) || changed;
    if (!changed)
        co_return;
    try {
        co_await persist(state);
    } catch (...) {
        state->cookies = before;
        throw;
    }
}

} // namespace

QCoro::Task<QList<QNetworkCookie>> PersistentCookieJar::loadForRequest(QUrl url)
{
    // The copy is made before the first suspension; nothing after it uses the jar object, which
    // may be gone by then.
    const auto state = state_;
    auto turn = co_await state->turns.lock();
    co_await ensureLoaded(state);
    // Read after the waits above, since a cookie may expire while another operation has its turn.
    const qint64 now = nowMs();
    QList<StoredCookie> matching;
    for (const StoredCookie &c : std::as_const(state->cookies)) {
        if (!c.isExpired(now) && appliesTo(c, url))
            matching.append(c);
    }
    // Longer paths come first, then older cookies: one for "/api" stands before one for "/".
    // TokenInterceptor takes the first accessToken it meets, so this order also decides which
    // token is sent.
    std::stable_sort(matching.begin(), matching.end(), [](const StoredCookie &a, const StoredCookie &b) {
        if (a.path.size() != b.path.size())
            return a.path.size() > b.path.size();
        return a.createdMs < b.createdMs;
    });
    co_return toNetworkCookies(matching);
}

// A line that cannot be parsed, or whose Domain does not cover the host, is dropped alone; the
// others are applied in order and written together.
QCoro::Task<void> PersistentCookieJar::saveFromResponse(QUrl url, QList<QByteArray> setCookieHeaders)
{
    const auto state = state_;
    auto turn = co_await state->turns.lock();
    co_await ensureLoaded(state);
    const qint64 now = nowMs();
    QList<ParsedCookie> parsed;
    for (const QByteArray &line : setCookieHeaders) {
        if (auto p = parseSetCookie(line, url, now))
            parsed.append(*p);
    }
    co_await applyAndPersist(state, parsed);
}

// Takes ready-made Qt cookies. With host a.example.com, one for ".example.com" becomes a domain
// cookie, one for "other.com" is skipped, and one already expired deletes its slot.
QCoro::Task<void> PersistentCookieJar::saveCookies(QUrl url, QList<QNetworkCookie> cookies)
{
    const auto state = state_;
    auto turn = co_await state->turns.lock();
    co_await ensureLoaded(state);
    const qint64 now = nowMs();
    const QString host = url.host().toLower();
    QList<ParsedCookie> parsed;
    for (const QNetworkCookie &cookie : cookies) {
        StoredCookie c;
        c.name = QString::fromLatin1(cookie.name());
        c.value = cookie.value();
        if (c.name.isEmpty())
            continue;
        QString domain = cookie.domain().toLower();
        if (domain.startsWith(QLatin1Char('.')))
            domain.remove(0, 1);
        if (domain.isEmpty()) {
            c.domain = host;
        } else {
            if (!domainMatches(host, domain))
                continue;
            c.domain = domain;
            c.hostOnly = false;
        }
        c.path = cookie.path().startsWith(QLatin1Char('/')) ? cookie.path() : defaultPath(url);
        if (cookie.expirationDate().isValid())
            c.expiresMs = clampMs(cookie.expirationDate().toMSecsSinceEpoch());
        c.secure = cookie.isSecure();
        c.httpOnly = cookie.isHttpOnly();
        c.createdMs = now;
        parsed.append(ParsedCookie{c, c.isExpired(now)});
    }
    co_await applyAndPersist(state, parsed);
}

// Does not load first, so it needs no successful read and moves no old file into the store.
QCoro::Task<void> PersistentCookieJar::deleteAll()
{
    const auto state = state_;
    auto turn = co_await state->turns.lock();
    const QString entry = QString::fromLatin1(storeEntry);
    // The store comes first: when this throws, memory and the old files are still untouched.
    co_await state->store->remove(entry);
    state->cookies.clear();
    // The empty list now is the full contents, so the next operation does not load again.
    state->loaded = true;
    // The files of an earlier version hold cookies too.
    if (!state->dataPath.isEmpty()) {
        const QString folder = legacyFolder(state->dataPath);
        if (QDir(folder).exists() && !QDir(folder).removeRecursively())
            Logger::error(QStringLiteral("The old cookie files could not be deleted"));
        QDir(state->dataPath).rmdir(QStringLiteral(".cookies"));
    }
}

// Joins the cookies in the given order, as in "a=1; b=2". An empty list gives an empty header
// text.
QByteArray PersistentCookieJar::cookieHeader(const QList<QNetworkCookie> &cookies)
{
    QByteArray header;
    for (const QNetworkCookie &c : cookies) {
        if (!header.isEmpty())
            header += "; ";
        header += c.name() + '=' + c.value();
    }
    return header;
}
