#pragma once

#include "data/datasources/remote/api_response_model.h"
#include "domain/entities/writing_marathon.h"

#include <QCoroTask>
#include <QString>
#include <memory>

class HttpClient;

// The writing-marathon endpoints. Failures are thrown (see UserClient).
class WritingMarathonClient {
public:
    WritingMarathonClient(std::shared_ptr<HttpClient> http, QString baseUrl);

    // POST /writing-marathons with the marathon's JSON
    QCoro::Task<ApiResult<WritingMarathon>> create(WritingMarathon marathon);
    // PUT /writing-marathons/{id} with the marathon's JSON
    QCoro::Task<ApiResult<WritingMarathon>> update(QString id, WritingMarathon marathon);

private:
    std::shared_ptr<HttpClient> http_;
    QString baseUrl_;
};
