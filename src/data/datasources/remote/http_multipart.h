#pragma once

#include "data/datasources/remote/http_client.h"

#include <QByteArray>

// A multipart/form-data body built whole in memory (uploads are images of a few MB),
// so that its size is known for the progress.
struct MultipartPayload {
    QByteArray body;
    QByteArray contentType; // "multipart/form-data; boundary=..."
};

// Reads the files of file parts now; a file that cannot be read throws StoreError
// naming only the file. Field names and file names are quoted as browsers quote them.
MultipartPayload encodeMultipart(const HttpMultipartBody &body);
