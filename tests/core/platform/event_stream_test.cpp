/*
 * Checks the stream that carries events from an EventSource to its single listener. Added events
 * are queued and delivered later through the Qt event loop, so each test that expects delivery
 * adds events, calls drain() and then looks at what the listener collected.
 */
#include "core/platform/event_stream.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// Runs the event loop once and then sends what is still posted, so queued deliveries happen before
// the test goes on.
void drain()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

TEST(EventStream, HoldsEventsUntilListenedAndDeliversThemInOrderAfterTheLeadingOne)
{
    EventSource<int> source;
    source.add(1);
    source.add(2);

    QList<int> received;
    // Events 1 and 2 were added before anyone listened. The leading 0 still comes ahead of them.
    auto subscription = source.stream().startWith(0).listen([&](const int &v) { received.append(v); });
    source.add(3);
    EXPECT_TRUE(received.isEmpty()) << "delivery is asynchronous, never inside listen or add";

    drain();
    EXPECT_EQ(received, (QList<int>{0, 1, 2, 3}));

    source.add(4);
    EXPECT_EQ(received.size(), 4);
    drain();
    EXPECT_EQ(received, (QList<int>{0, 1, 2, 3, 4}));
}

TEST(EventStream, AdmitsOneListenerForItsWholeLife)
{
    EventSource<int> source;
    auto first = source.stream().listen([](const int &) {});
    EXPECT_THROW(source.stream().listen([](const int &) {}), std::logic_error);
    // Putting a leading event in front does not make a fresh stream: the source's one listener
    // place is already taken.
    EXPECT_THROW(source.stream().startWith(1).listen([](const int &) {}), std::logic_error);

    first->cancel();
    EXPECT_THROW(source.stream().listen([](const int &) {}), std::logic_error) << "a cancelled stream stays taken";
}

TEST(EventStream, CancelStopsDeliveryEvenOfQueuedEvents)
{
    EventSource<int> source;
    QList<int> received;
    auto subscription = source.stream().listen([&](const int &v) { received.append(v); });
    source.add(1);
    subscription->cancel();
    source.add(2);
    drain();
    EXPECT_TRUE(received.isEmpty());
}

TEST(EventStream, AFailingListenerIsLoggedAndLaterEventsStillArrive)
{
    QList<QString> lines;
    Logger::setSink([&](Logger::Level, const QString &line) { lines.append(line); });
    EventSource<int> source;
    QList<int> received;
    auto subscription = source.stream().listen([&](const int &v) {
        received.append(v);
        if (v == 1)
            throw std::runtime_error("listener broke");
    });
    source.add(1);
    source.add(2);
    drain();
    // The sink refers to the local list, so it is removed before the checks, one of which can
    // leave the test early.
    Logger::setSink({});
    EXPECT_EQ(received, (QList<int>{1, 2}));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().contains(QStringLiteral("listener broke")));
}

TEST(EventStream, EventsAddedWhileDeliveringKeepTheirOrder)
{
    EventSource<int> source;
    QList<int> received;
    // While 1 is being delivered, 2 is already queued, so the 3 added here must line up behind it.
    // The second drain gives it another round to arrive.
    auto subscription = source.stream().listen([&](const int &v) {
        received.append(v);
        if (v == 1)
            source.add(3);
    });
    source.add(1);
    source.add(2);
    drain();
    drain();
    EXPECT_EQ(received, (QList<int>{1, 2, 3}));
}

} // namespace
