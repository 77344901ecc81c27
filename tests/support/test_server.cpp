/*
 * Runs the node service as a child process and learns its port from what it prints. port_ stays 0
 * if the start fails, or if the process ends or 15 seconds pass before the port is known.
 */
#include "support/test_server.h"

#include <QElapsedTimer>

TestServer::TestServer(QStringList extraArguments)
{
    const QString dir = QStringLiteral(VELUMARK_SOURCE_DIR "/tools/test-server");
    process_.setWorkingDirectory(dir);
    process_.setProgram(QStringLiteral("node"));
    process_.setArguments(QStringList{QStringLiteral("server.js"), QStringLiteral("--port"), QStringLiteral("0"),
                                      QStringLiteral("--signing-key"), signingKey_} +
                          extraArguments);
    process_.start();
    if (!process_.waitForStarted(10000))
        return;
    QElapsedTimer timer;
    timer.start();
    QByteArray out;
    while (timer.elapsed() < 15000 && process_.state() == QProcess::Running) {
        if (process_.waitForReadyRead(200))
            out += process_.readAllStandardOutput();
        const int at = out.indexOf("listening ");
        // Output may arrive in pieces, so the port is read once its newline is there: "listening
        // 49" waits for "152" and the line's end, then gives 49152.
        if (at >= 0 && out.indexOf('\n', at) > at) {
            port_ = out.mid(at + 10, out.indexOf('\n', at) - at - 10).trimmed().toInt();
            break;
        }
    }
}

TestServer::~TestServer()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.closeWriteChannel();
        process_.terminate();
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }
}

QString TestServer::errors() const
{
    // Reading empties the buffer, so a second call gives only what was printed since.
    return QString::fromUtf8(const_cast<QProcess &>(process_).readAllStandardError());
}
