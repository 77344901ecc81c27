/*
 * Pins down the rules of the state classes the holders are built on: when a cubit emits, in what
 * order listeners hear it, how blocs run their event handlers, and how the async helpers turn a
 * throw into a failure. Small test classes expose the protected parts and record each change as a
 * pair of previous and next value. Time is a manual delay, so a suspended handler resumes only
 * when a test advances it.
 */
#include "app/core/state/state.h"
#include "support/async.h"
#include "fakes/manual_delay.h"

#include <QCoroTask>
#include <QString>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

class Counter : public Cubit<int> {
public:
    Counter() : Cubit<int>(0) {}
    void set(int v) { emitState(v); }
    // Filled by the onChange hook, so it can be compared with what the listeners received.
    QList<std::pair<int, int>> changes;

protected:
    void onChange(const int &previous, const int &next) override { changes.append({previous, next}); }
};

struct Recorder {
    QList<std::pair<int, int>> seen;
    // The listener points at this recorder, which must stay in place for as long as it is
    // subscribed.
    auto listener()
    {
        return [this](const int &p, const int &n) { seen.append({p, n}); };
    }
};

TEST(CubitTest, EmissionRulesAndOrderedDelivery)
{
    Counter counter;
    QObject context;
    Recorder a, b;
    counter.subscribe(&context, a.listener());
    // The first emission passes even when equal to the initial state; later equal ones are dropped.
    counter.set(0);
    counter.set(0);
    counter.set(1);
    counter.set(1);
    // Four calls, two deliveries: the first 0 and the change to 1 pass, the repeats do not.
    EXPECT_EQ(a.seen, (QList<std::pair<int, int>>{{0, 0}, {0, 1}}));
    EXPECT_EQ(counter.changes, a.seen);

    // A listener that emits: its state goes to everyone after the present round, in order.
    counter.subscribe(&context, [&](const int &, const int &n) {
        // Emits from inside a delivery. The next recorder subscribes after this listener, so a
        // nested delivery would show it 3 before 2.
        if (n == 2)
            counter.set(3);
    });
    counter.subscribe(&context, b.listener());
    counter.set(2);
    EXPECT_EQ(a.seen.mid(2), (QList<std::pair<int, int>>{{1, 2}, {2, 3}}));
    // The late subscriber gets no replay of the earlier states; its list begins with the change
    // from 1 to 2.
    EXPECT_EQ(b.seen, (QList<std::pair<int, int>>{{1, 2}, {2, 3}}));
    EXPECT_EQ(counter.state(), 3);
}

TEST(CubitTest, FilterContextLifetimeAndThrowingListener)
{
    Counter counter;
    Recorder even, after;
    auto *context = new QObject;
    // The filter chooses deliveries but does not alter them: the pair for 2 still has 1 as its
    // previous value, though this listener never heard of 1.
    counter.subscribe(context, even.listener(), [](const int &, const int &n) { return n % 2 == 0; });
    counter.subscribe(context, [](const int &, const int &) { throw std::runtime_error("listener"); });
    counter.subscribe(context, after.listener());
    counter.set(1);
    counter.set(2);
    EXPECT_EQ(even.seen, (QList<std::pair<int, int>>{{1, 2}}));
    EXPECT_EQ(after.seen.size(), 2); // a throwing listener does not stop the others
    // Deleting the context removes all three subscriptions made with it.
    delete context;
    EXPECT_EQ(counter.subscriberCount(), 0);
    counter.set(4);
    EXPECT_EQ(even.seen.size(), 1);

    // After close an emission is ignored without a throw, and the last state, 4, can still be
    // read.
    counter.close();
    counter.set(5);
    EXPECT_EQ(counter.state(), 4);
}

TEST(BindingTest, BindRendersNowListenOnlyOnChange)
{
    Counter counter;
    QObject widget;
    QList<int> rendered, reacted;
    // Binding calls back at once with the present 0 and then with 7; listening waits for the first
    // change and sees only 7.
    bindState(&counter, &widget, [&](const int &s) { rendered << s; });
    listenState(&counter, &widget, [&](const int &s) { reacted << s; });
    counter.set(7);
    EXPECT_EQ(rendered, (QList<int>{0, 7}));
    EXPECT_EQ(reacted, (QList<int>{7}));
}

struct Add {
    int amount;
};
struct Wait {};
struct Boom {};

class SumBloc : public Bloc<int, Add, Wait, Boom> {
public:
    explicit SumBloc(ManualDelay *delay) : Bloc(0), delay_(delay) {}
    int waitedWith = -1;

protected:
    // Never suspends, so the new state is there as soon as add returns.
    QCoro::Task<void> handle(Add e) override
    {
        emitState(state() + e.amount);
        co_return;
    }
    QCoro::Task<void> handle(Wait) override
    {
        // Taken before the suspension, since the bloc may be gone when the wait ends. The check
        // must come before any member is touched.
        const LifetimeToken alive = lifetime();
        co_await delay_->wait(std::chrono::milliseconds(10));
        if (!alive)
            co_return;
        waitedWith = state();
    }
    QCoro::Task<void> handle(Boom) override
    {
        throw std::runtime_error("boom");
        // Never reached, but it makes this function a coroutine, so the exception is kept in the
        // task and not thrown at the caller.
        co_return;
    }

private:
    // Not owned: the delay must outlive the bloc, so the test declares it first.
    ManualDelay *delay_;
};

TEST(BlocTest, HandlersStartAtOnceAndDoNotWaitForEarlierOnes)
{
    ManualDelay delay;
    SumBloc bloc(&delay);
    bloc.add(Wait{});
    bloc.add(Add{2}); // runs while Wait is suspended
    EXPECT_EQ(bloc.state(), 2);
    bloc.add(Boom{}); // logged, nothing escapes
    delay.advance(std::chrono::milliseconds(10));
    // Wait read the state after it resumed, so it sees the 2 added meanwhile and not the 0 it
    // started with.
    EXPECT_EQ(bloc.waitedWith, 2);
    awaitTask(bloc.addAndWait(Add{1}));
    EXPECT_EQ(bloc.state(), 3);
}

QCoro::Task<DataResponse<int>> throwing()
{
    throw std::runtime_error("transport");
    // Never reached; it makes this a coroutine, so the throw arrives when the task is awaited.
    co_return DataResponse<int>::ok(1);
}

TEST(AsyncHelpersTest, GuardedTurnsThrowIntoFailureAndBusyGuardResets)
{
    const DataResponse<int> r = awaitTask(guarded(throwing()));
    EXPECT_FALSE(r.success);
    ASSERT_TRUE(r.failure && r.failure->error);
    // No coroutine keyword in this lambda, so it throws on the call itself, before any task
    // exists. Guarded therefore has to make the call inside its own protection, and it takes the
    // function rather than its result.
    const DataResponse<int> early = awaitTask(guarded([]() -> QCoro::Task<DataResponse<int>> {
        throw std::runtime_error("before the task");
    }));
    EXPECT_FALSE(early.success);

    bool busy = false;
    try {
        BusyGuard guard(busy);
        EXPECT_TRUE(busy);
        throw std::runtime_error("x");
    } catch (...) {
    }
    // The guard resets the flag in its destructor, which also runs while the exception unwinds the
    // block.
    EXPECT_FALSE(busy);
}

} // namespace
