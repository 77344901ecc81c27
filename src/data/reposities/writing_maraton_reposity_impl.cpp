/*
 * Passes the creation and update of a writing marathon to the remote client and turns each HTTP
 * result into a DataResponse; nothing is kept here.
 */
#include "data/reposities/writing_maraton_reposity_impl.h"

#include "data/datasources/remote/api_data_source.h"
#include "data/datasources/remote/clients/writing_marathon_client.h"

WritingMaratonReposityImpl::WritingMaratonReposityImpl(ApiDataSource &api) : api_(api) {}

QCoro::Task<DataResponse<WritingMarathon>> WritingMaratonReposityImpl::create(WritingMarathon marathon)
{
    ApiResult<WritingMarathon> result = co_await api_.writingMarathon->create(std::move(marathon));
    co_return ApiResponseModel<WritingMarathon>::fromHttpResponse(std::move(result));
}

QCoro::Task<DataResponse<WritingMarathon>> WritingMaratonReposityImpl::update(WritingMarathon marathon)
{
    // Copied first: argument evaluation order is unspecified, so reading marathon.id beside
    // std::move(marathon) could find it already emptied.
    const QString id = marathon.id;
    ApiResult<WritingMarathon> result = co_await api_.writingMarathon->update(id, std::move(marathon));
    co_return ApiResponseModel<WritingMarathon>::fromHttpResponse(std::move(result));
}
