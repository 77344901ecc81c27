#pragma once

#include "data/datasources/remote/http_client.h"

#include <optional>

// Whether the status is one the client follows (301, 302, 303, 307, 308).
bool isRedirectStatus(int status);

// The request to send for a redirect answer, or nothing when it is not followed (the
// redirect answer then fails as any answer outside 200-299). `origin` is the address
// of the request as it was first made, the one its credentials belong to.
//
// - Only http and https locations are followed, never one from https to http.
// - 303, and 301/302 after a POST, continue as GET without a body.
// - A hop to another origin goes without "authorization" and "cookie"; a request that
//   still has a body (307/308, or 301/302 of a PUT or DELETE) is not sent to another
//   origin at all, so a signed body never reaches a host it was not made for.
std::optional<HttpRequest> redirectedRequest(const HttpRequest &request, const HttpResponse &response,
                                             const QUrl &origin);
