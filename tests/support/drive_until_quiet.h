#pragma once

#include "fakes/manual_delay.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <functional>

// Runs every handler to its end: queued events, reads, saves and the manual delay's
// pauses, until three quiet turns in a row (at most 3 s). `eachTurn` runs after each
// turn's events.
inline void driveUntilQuiet(ManualDelay &delay, const std::function<void()> &eachTurn = {})
{
    using namespace std::chrono_literals;
    int quiet = 0;
    QElapsedTimer timer;
    timer.start();
    while (quiet < 3 && timer.elapsed() < 3000) {
        QCoreApplication::processEvents();
        if (eachTurn)
            eachTurn();
        if (delay.pendingCount() > 0) {
            delay.advance(500ms);
            quiet = 0;
        } else {
            ++quiet;
        }
    }
}
