#pragma once

#include "data/datasources/remote/socket/socket_client.h"

class PersistentCookieJar;

// The access token as the "accessToken" cookie of the persistent cookie store, the
// one the bearer-token interceptor of the HTTP client reads.
namespace AccessTokenCookie {

inline const QString name = QStringLiteral("accessToken");

// The value of the first "accessToken" cookie for the address, or "".
SocketClient::TokenReader reader(std::shared_ptr<PersistentCookieJar> jar, QString baseUrl);
// Removes every "accessToken" cookie for the address and stores a new host cookie
// (no domain, path or expiry; http-only; not secure) with the token.
SocketClient::TokenWriter writer(std::shared_ptr<PersistentCookieJar> jar, QString baseUrl);

} // namespace AccessTokenCookie
