#pragma once

#include "data/datasources/remote/http_client.h"
#include "domain/core/data_response.h"

#include <QString>
#include <optional>

// What a REST client hands back: the payload it read for its endpoint (none for
// endpoints without one) and the raw answer it came in.
template <class T>
struct ApiResult {
    std::optional<T> data;
    HttpResponse response;
};

template <>
struct ApiResult<void> {
    HttpResponse response;
};

// The common envelope of the service's answers. readEnvelope throws FormatError
// when the decoded body is no JSON object or a member has the wrong type
// ("success" boolean, "action" and "message" text, "errorCode" integer; missing or
// null gives false, "", "" and 0).
struct ApiEnvelope {
    bool success = false;
    QString action;
    QString message;
    int errorCode = 0;

    static ApiEnvelope read(const QJsonValue &decodedBody);
};

// A DataResponse made from one answer of the service: success as the envelope
// says; on failure a common Failure with the service's message and error code.
template <class T>
struct ApiResponseModel : DataResponse<T> {
    ApiResponseModel(std::optional<T> data, int errorCode, QString message, bool success)
    {
        this->success = success;
        this->data = std::move(data);
        if (!success)
            this->failure = makeFailure(Failure{.message = std::move(message), .errorCode = errorCode,
                                                .type = ErrorType::common});
    }

    // Throws FormatError on an unreadable envelope (see ApiEnvelope).
    static ApiResponseModel fromHttpResponse(ApiResult<T> result)
    {
        const ApiEnvelope envelope = ApiEnvelope::read(result.response.data);
        return ApiResponseModel(std::move(result.data), envelope.errorCode, envelope.message, envelope.success);
    }
};

template <>
struct ApiResponseModel<void> : DataResponse<void> {
    ApiResponseModel(int errorCode, QString message, bool success)
    {
        this->success = success;
        if (!success)
            this->failure = makeFailure(Failure{.message = std::move(message), .errorCode = errorCode,
                                                .type = ErrorType::common});
    }

    static ApiResponseModel fromHttpResponse(ApiResult<void> result)
    {
        const ApiEnvelope envelope = ApiEnvelope::read(result.response.data);
        return ApiResponseModel(envelope.errorCode, envelope.message, envelope.success);
    }
};
