#pragma once

#include "core/utils/logger.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

// A stream of events with one listener for its whole life. Events are delivered
// asynchronously from the event loop, in the order they were added; events added
// before anyone listens are held and delivered once the listening starts.
//
//   EventSource<SyncEvent> source;            // owned by the producer
//   source.add(event);                        // from anywhere on the event loop
//   source.stream().startWith(first).listen(handler);

template <class T>
class EventStream;

// What a listener holds: cancel() ends the delivery. The stream stays taken.
class StreamSubscription {
public:
    explicit StreamSubscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    void cancel()
    {
        if (cancel_) {
            auto c = std::move(cancel_);
            cancel_ = nullptr;
            c();
        }
    }

private:
    std::function<void()> cancel_;
};

namespace event_stream_detail {

template <class T>
struct State : std::enable_shared_from_this<State<T>> {
    using Listener = std::function<void(const T &)>;

    std::deque<T> queue;
    Listener listener;
    bool listened = false;
    bool cancelled = false;
    bool flushPosted = false;

    void add(T event)
    {
        if (cancelled)
            return;
        queue.push_back(std::move(event));
        if (listener)
            postFlush();
    }

    void attach(Listener l, std::vector<T> leading)
    {
        if (listened)
            throw std::logic_error("the stream has already been listened to");
        listened = true;
        listener = std::move(l);
        for (auto it = leading.rbegin(); it != leading.rend(); ++it)
            queue.push_front(std::move(*it));
        if (!queue.empty())
            postFlush();
    }

    void cancel()
    {
        cancelled = true;
        listener = nullptr;
        queue.clear();
    }

    void postFlush()
    {
        if (flushPosted)
            return;
        auto *app = QCoreApplication::instance();
        if (!app)
            return; // no event loop: nothing can be delivered
        flushPosted = true;
        std::weak_ptr<State> weak = this->shared_from_this();
        QMetaObject::invokeMethod(
            app,
            [weak] {
                if (auto self = weak.lock())
                    self->flush();
            },
            Qt::QueuedConnection);
    }

    void flush()
    {
        flushPosted = false;
        // Keeps the state alive should the listener drop the last owner.
        auto keep = this->shared_from_this();
        while (!queue.empty() && listener) {
            T event = std::move(queue.front());
            queue.pop_front();
            auto l = listener;
            try {
                l(event);
            } catch (...) {
                Logger::error(QStringLiteral("event listener failed"), std::current_exception());
            }
        }
    }
};

} // namespace event_stream_detail

// The listening side of an EventSource.
template <class T>
class EventStream {
public:
    using Listener = std::function<void(const T &)>;

    // A stream that first gives `first`, then the events of this one.
    EventStream startWith(T first) const
    {
        EventStream s = *this;
        s.leading_.insert(s.leading_.begin(), std::move(first));
        return s;
    }

    // Starts the delivery. Throws std::logic_error when the source already has a listener.
    std::shared_ptr<StreamSubscription> listen(Listener listener) const
    {
        state_->attach(std::move(listener), leading_);
        std::weak_ptr<event_stream_detail::State<T>> weak = state_;
        return std::make_shared<StreamSubscription>([weak] {
            if (auto s = weak.lock())
                s->cancel();
        });
    }

    bool isListened() const { return state_->listened; }

private:
    template <class>
    friend class EventSource;
    explicit EventStream(std::shared_ptr<event_stream_detail::State<T>> state) : state_(std::move(state)) {}

    std::shared_ptr<event_stream_detail::State<T>> state_;
    std::vector<T> leading_;
};

// The producing side: never closed, one listener for its life.
template <class T>
class EventSource {
public:
    EventSource() : state_(std::make_shared<event_stream_detail::State<T>>()) {}
    EventSource(const EventSource &) = delete;
    EventSource &operator=(const EventSource &) = delete;

    void add(T event) { state_->add(std::move(event)); }
    EventStream<T> stream() const { return EventStream<T>(state_); }
    bool hasListener() const { return bool(state_->listener); }

private:
    std::shared_ptr<event_stream_detail::State<T>> state_;
};
