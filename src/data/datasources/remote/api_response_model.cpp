/*
 * Reads the success flag, action, message and error code that ApiResponseModel turns into a
 * DataResponse.
 */
#include "data/datasources/remote/api_response_model.h"

#include "data/core/json_reader.h"

#include <limits>

ApiEnvelope ApiEnvelope::read(const QJsonValue &decodedBody)
{
    // Needed because toObject() on a non-object gives an empty object, which would read as an
    // ordinary refusal with no message and error code 0.
    if (!decodedBody.isObject())
        throw FormatError(QStringLiteral("The service's answer is no JSON object but %1")
                              .arg(JsonReader::typeText(decodedBody)));
    const JsonReader r(decodedBody.toObject(), QStringLiteral("Envelope"));
    ApiEnvelope envelope;
    envelope.success = r.boolean("success", false);
    envelope.action = r.text("action");
    envelope.message = r.text("message");
    envelope.errorCode = r.integer<int>("errorCode", 0);
    return envelope;
}
