#pragma once

#include <QObject>
#include <QCoroTask>

// The kind of connection the platform reports; none means no connection at all.
enum class ConnectivityResult { none, wifi, ethernet, mobile, bluetooth, other };

// Whether the machine has a network connection. Asks the platform only; no request
// goes to any server. Emits changed() when the platform reports a change.
class Connectivity : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QCoro::Task<bool> isConnected() = 0;
    // The present result, read synchronously (a watcher's starting point).
    virtual ConnectivityResult currentResult() const = 0;
    // Starts following the platform now. A source that is costly to start waits for
    // this, or for the first isConnected(), before it asks the platform.
    virtual void follow() {}

Q_SIGNALS:
    void changed(bool connected);
    // Every reported change, also of the kind of connection alone (Wi-Fi to Ethernet).
    void resultChanged(ConnectivityResult result);
};

// The platform's connectivity service through QNetworkInformation. Where no backend
// is available the state is unknown and counts as connected. Loading the backend
// (plugins, the system's network libraries) is left to follow() or the first
// isConnected(): until then the state is unknown, and a start that does not ask does
// not wait for it. Once loaded, an answer other than the one given is reported as a change.
class QtConnectivity final : public Connectivity {
    Q_OBJECT
public:
    explicit QtConnectivity(QObject *parent = nullptr);
    QCoro::Task<bool> isConnected() override;
    ConnectivityResult currentResult() const override;
    void follow() override;

private:
    bool currentState() const;
    bool loaded_ = false;
    bool hasBackend_ = false;
};
