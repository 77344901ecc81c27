#pragma once

#include "data/datasources/remote/http_client.h"

class QNetworkAccessManager;

// One request and its answer over Qt, with no redirect followed and nothing of the
// chain: the headers are sent as the request names them; of its own, Qt adds only the
// transport's (host, length, connection, accept-encoding, user agent), no cache-control,
// pragma, cookie, authorization or content type. Returns the answer whatever its status;
// throws HttpError (status 0) when no whole answer arrived, also when the answer grows
// past maxBytes (nothing is kept then), and StoreError when a download's file or an
// upload's file cannot be written or read.
//
// A request body is handed to Qt as a device it can read once, so that Qt never sends
// a body twice when a connection closes before the answer (it may send a GET again
// then, which is harmless); the request fails instead.
QCoro::Task<HttpResponse> exchangeOnce(QNetworkAccessManager &network, HttpRequest request, qint64 maxBytes);
