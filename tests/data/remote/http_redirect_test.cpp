// Which redirects the client follows, and what the next request keeps.
#include "data/datasources/remote/http_redirect.h"

#include <gtest/gtest.h>

namespace {

// Each row becomes a request that carries both credential headers and a response, and
// redirectedRequest returns either the next request or nothing. Within an origin, a 307 keeps
// method, body and credentials. Across origins a 307, a 308 or a 301 DELETE with a body is
// refused, since following it would carry the body along, while a 302 or 303 POST goes on as a GET
// without body or credentials.
TEST(HttpRedirect, FollowsOnlyWhatKeepsCredentialsAndBodiesWithTheirOrigin)
{
    // When next is empty the loop moves on before the last three fields are looked at, so rows
    // that are not followed just fill them with an empty method and false.
    struct Case {
        const char *name;
        QByteArray method;
        bool withBody;
        QString from;
        int status;
        QByteArray location;
        std::optional<QString> next; // nothing: not followed
        QByteArray nextMethod;
        bool keepsBody;
        bool keepsCredentials;
    };
    const QString service = QStringLiteral("https://api.example.org/users/login");
    // Scheme, host and port together make the origin. Port 8443 loses the credentials, while an
    // explicit 443 equals the https default and keeps them, with the port still spelled out in the
    // expected address. A step from http to https is followed but drops the credentials because
    // the scheme differs; the way back is refused even on the same host.
    const QList<Case> cases = {
        {"relative, same origin", "GET", false, service, 302, "/other", QStringLiteral("https://api.example.org/other"),
         "GET", false, true},
        {"307 POST within the origin keeps its body", "POST", true, service, 307, "/again",
         QStringLiteral("https://api.example.org/again"), "POST", true, true},
        {"307 POST to another origin", "POST", true, service, 307, "https://evil.example.net/login", std::nullopt, "",
         false, false},
        {"308 PUT to another origin", "PUT", true, service, 308, "https://cdn.example.org/x", std::nullopt, "", false,
         false},
        {"301 DELETE with a body to another origin", "DELETE", true, service, 301, "https://cdn.example.org/x",
         std::nullopt, "", false, false},
        {"303 POST to another origin goes on as GET", "POST", true, service, 303, "https://cdn.example.org/done",
         QStringLiteral("https://cdn.example.org/done"), "GET", false, false},
        {"302 POST to another origin goes on as GET", "POST", true, service, 302, "https://cdn.example.org/done",
         QStringLiteral("https://cdn.example.org/done"), "GET", false, false},
        {"GET to another origin, without credentials", "GET", false, service, 302, "https://fonts.example.org/a.ttf",
         QStringLiteral("https://fonts.example.org/a.ttf"), "GET", false, false},
        {"another port is another origin", "GET", false, service, 302, "https://api.example.org:8443/a",
         QStringLiteral("https://api.example.org:8443/a"), "GET", false, false},
        {"the default port is the same origin", "GET", false, service, 302, "https://api.example.org:443/a",
         QStringLiteral("https://api.example.org:443/a"), "GET", false, true},
        {"https to http, same host", "GET", false, service, 302, "http://api.example.org/users/login", std::nullopt, "",
         false, false},
        {"https to http, another host", "GET", false, service, 301, "http://fonts.example.org/a.ttf", std::nullopt, "",
         false, false},
        {"http to https", "GET", false, QStringLiteral("http://api.example.org/a"), 301, "https://api.example.org/a",
         QStringLiteral("https://api.example.org/a"), "GET", false, false},
        {"not a web address", "GET", false, service, 302, "file:///etc/passwd", std::nullopt, "", false, false},
        {"no location", "GET", false, service, 302, "", std::nullopt, "", false, false},
        {"not a redirect status", "GET", false, service, 300, "/other", std::nullopt, "", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest request{.method = c.method, .url = QUrl(c.from)};
        request.setHeader("authorization", "Bearer t");
        request.setHeader("cookie", "accessToken=t");
        // Body and content-type go in together, so the checks below can require that they are also
        // kept or dropped together.
        if (c.withBody) {
            request.body = OrderedJsonObject{{QStringLiteral("password"), QStringLiteral("digest")}};
            request.setHeader("content-type", "application/json");
        }
        HttpResponse response{.status = c.status, .url = request.url};
        // The row without a location gets no header at all, rather than an empty one.
        if (!c.location.isEmpty())
            response.headers.append({"location", c.location});

        const std::optional<HttpRequest> next = redirectedRequest(request, response, QUrl(c.from));
        // ASSERT ends the whole test on a mismatch, because going on could dereference an empty
        // optional below; later rows are then not run.
        ASSERT_EQ(next.has_value(), c.next.has_value());
        if (!next)
            continue;
        EXPECT_EQ(next->url, QUrl(*c.next));
        EXPECT_EQ(next->method, c.nextMethod);
        EXPECT_EQ(!std::holds_alternative<std::monostate>(next->body), c.keepsBody);
        EXPECT_EQ(next->hasHeader("content-type"), c.keepsBody);
        EXPECT_EQ(next->hasHeader("authorization"), c.keepsCredentials);
        EXPECT_EQ(next->hasHeader("cookie"), c.keepsCredentials);
    }
}

} // namespace
