#pragma once

#include "app/core/state/bloc.h"
#include "core/utils/date_time.h"
#include "domain/core/failure.h"

#include <optional>

enum class ErrorStatus { none, onHttpError };

// The last failure the HTTP layer reported. Every report is a new state (the serial
// grows with each), so the same failure reported twice reaches listeners twice.
struct ErrorState {
    FailurePtr failure;
    ErrorStatus status = ErrorStatus::none;
    std::optional<DateTime> time;
    quint64 serial = 0;

    bool operator==(const ErrorState &) const = default;
};

// An ErrorEvent: the HTTP layer failed a request.
struct HttpErrored {
    FailurePtr failure;
};

class ErrorBloc : public Bloc<ErrorState, HttpErrored> {
public:
    explicit ErrorBloc(QObject *parent = nullptr);

protected:
    QCoro::Task<void> handle(HttpErrored event) override;
};
