#pragma once

#include "core/platform/connectivity.h"

// Online until a test says otherwise.
class FakeConnectivity final : public Connectivity {
public:
    QCoro::Task<bool> isConnected() override { co_return connected_; }
    void setConnected(bool connected)
    {
        if (connected_ == connected)
            return;
        connected_ = connected;
        Q_EMIT changed(connected);
    }

private:
    bool connected_ = true;
};
