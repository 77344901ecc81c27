/*
 * Turns each reported HTTP failure into a new state, stamped with the platform clock's time and a
 * serial one above the last.
 */
#include "app/core/error/error_bloc.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"

namespace {
ErrorState initialState()
{
    return ErrorState{.failure = makeFailure(Failure{.message = QString(), .errorCode = 0, .type = ErrorType::common})};
}
} // namespace

ErrorBloc::ErrorBloc(QObject *parent) : Bloc(initialState(), parent) {}

QCoro::Task<void> ErrorBloc::handle(HttpErrored event)
{
    // An event with a null failure falls back to makeFailure() with its defaults.
    ErrorState next{
        .failure = event.failure ? event.failure : makeFailure(),
        .status = ErrorStatus::onHttpError,
        .time = PlatformServices::clock().now(),
        .serial = state().serial + 1,
    };
    emitState(std::move(next));
    co_return;
}
