#pragma once

#include "core/platform/connectivity.h"

// Online until a test says otherwise.
class FakeConnectivity final : public Connectivity {
public:
    QCoro::Task<bool> isConnected() override { co_return connected_; }
    ConnectivityResult currentResult() const override { return result_; }
    void follow() override { ++followCalls; }
    void setConnected(bool connected)
    {
        if (connected_ == connected)
            return;
        setResult(connected ? ConnectivityResult::wifi : ConnectivityResult::none);
    }
    // A reported change of the kind of connection; also a change of connected or not.
    void setResult(ConnectivityResult result)
    {
        const bool connected = result != ConnectivityResult::none;
        const bool flipped = connected != connected_;
        connected_ = connected;
        result_ = result;
        if (flipped)
            Q_EMIT changed(connected);
        Q_EMIT resultChanged(result);
    }

    int followCalls = 0;

private:
    bool connected_ = true;
    ConnectivityResult result_ = ConnectivityResult::wifi;
};
