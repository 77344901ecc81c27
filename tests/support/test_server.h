#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

// Starts the local test service (tools/test-server) for one test on a free loopback
// port and stops it on destruction. Each test gets its own server, so scripted
// answers and stored data never leak between tests running in parallel.
class TestServer {
public:
    explicit TestServer(QStringList extraArguments = {});
    ~TestServer();
    TestServer(const TestServer &) = delete;
    TestServer &operator=(const TestServer &) = delete;

    bool isRunning() const { return port_ > 0; }
    int port() const { return port_; }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
    QString signingKey() const { return signingKey_; }
    // What the server printed on standard error (for failure messages).
    QString errors() const;

private:
    QProcess process_;
    int port_ = 0;
    QString signingKey_ = QStringLiteral("test-signing-key-0123456789abcdef01234567");
};
