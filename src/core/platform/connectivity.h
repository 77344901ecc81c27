#pragma once

#include <QObject>
#include <QCoroTask>

// Whether the machine has a network connection. Asks the platform only; no request
// goes to any server. Emits changed() when the platform reports a change.
class Connectivity : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QCoro::Task<bool> isConnected() = 0;

Q_SIGNALS:
    void changed(bool connected);
};

// The platform's connectivity service through QNetworkInformation. Where no backend
// is available the state is unknown and counts as connected.
class QtConnectivity final : public Connectivity {
    Q_OBJECT
public:
    explicit QtConnectivity(QObject *parent = nullptr);
    QCoro::Task<bool> isConnected() override;

private:
    bool currentState() const;
    bool hasBackend_ = false;
};
