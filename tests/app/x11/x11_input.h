#pragma once
// Input and waiting for the tests that drive a real X server: xdotool types and clicks as
// a person would, and a wait turns the event loop until what is looked for has happened.

#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>
#include <QTest>

// Runs xdotool with the arguments; false when it could not run.
inline bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(5000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Turns the event loop until `done` holds or `ms` have passed; whether it holds.
template <class Done>
bool waitFor(Done done, int ms = 3000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QTest::qWait(20);
    return done();
}
