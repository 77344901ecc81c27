#include "data/datasources/remote/socket/socket_io_socket.h"

#include "core/platform/freed_memory.h"
#include "core/utils/logger.h"
#include "data/datasources/remote/socket/engine_io_packet.h"
#include "data/datasources/remote/socket/socket_io_packet.h"

#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QObject>
#include <QPromise>
#include <QRandomGenerator>
#include <QThreadPool>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>
#include <algorithm>
#include <cmath>
#include <limits>

using namespace std::chrono;

namespace {

const QString kTransportClose = QStringLiteral("transport close");
const QString kPingTimeout = QStringLiteral("ping timeout");
const QString kServerDisconnect = QStringLiteral("io server disconnect");
const QString kClientDisconnect = QStringLiteral("io client disconnect");

// Frames from this size on (UTF-16 units) hand freed memory back to the system around
// them: see releaseFreedMemory.
constexpr qsizetype largeFrame = 1 << 20;

// Message frames from this size on (UTF-16 units) are read on a worker thread: reading
// the JSON of a pull of a few megabytes held the UI thread 60-150 ms in one turn
// (bench/sync.cpp, BM_LongestTurnOfAMergingPull).
constexpr qsizetype readAsideFrom = 256 * 1024;

bool isReadAside(const QString &frame)
{
    return frame.size() >= readAsideFrom && EngineIo::typeOf(frame) == EngineIoPacketType::message;
}

// Runs work on a worker thread: it touches nothing but what it owns and throws nothing.
template <class T, class Work>
QFuture<T> onWorker(Work work)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
        promise->addResult(work());
        promise->finish();
    });
    return future;
}

QFuture<std::optional<SocketIoMessage>> readOnWorker(QString frame)
{
    return onWorker<std::optional<SocketIoMessage>>([frame = std::move(frame)]() mutable {
        try {
            return SocketIo::decodeMessage(std::move(frame), 1); // after the type digit
        } catch (...) {
            return std::optional<SocketIoMessage>(); // read as no packet
        }
    });
}

// The Engine.IO message frame of an event; touches nothing but what it is given, so
// that it runs on a worker thread as well.
QString eventFrame(const QString &nsp, const QString &event, const SocketIoSocket::ArgumentWriter &writeArgument)
{
    // The UTF-8 text of the frame in chunks, then the one UTF-16 copy the websocket
    // takes; the chunks go while it is made.
    Utf8Chunks utf8;
    const char type = char('0' + int(EngineIoPacketType::message));
    utf8.append(QByteArrayView(&type, 1));
    utf8.append(SocketIo::eventPrefix(nsp, event));
    writeArgument(utf8);
    utf8.append("]");
    QString frame = utf8.takeString();
    if (frame.size() >= largeFrame)
        releaseFreedMemory(); // what building it freed, before the websocket copies it
    return frame;
}

QTimer *singleShotTimer(QObject *parent)
{
    auto *t = new QTimer(parent);
    t->setSingleShot(true);
    return t;
}

QString namespaceOf(const QUrl &url)
{
    const QString path = url.path();
    if (path.isEmpty())
        return QStringLiteral("/");
    return path.size() > 1 && path.endsWith(QLatin1Char('/')) ? path.chopped(1) : path;
}

// The server's ping timings are up to 2^31-1 ms each: their sum is taken in 64 bits
// and, as QTimer counts in int milliseconds, capped at the longest wait it can hold.
milliseconds timerSpan(qint64 ms)
{
    return milliseconds(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max()));
}

QJsonValue messageObject(const QString &message)
{
    return QJsonObject{{QStringLiteral("message"), message}};
}

// Timers add a private tag argument that no handler here takes. A function template,
// so that the branch not taken is never compiled (clang checks a call that does not
// depend on the lambda's own arguments even in the discarded branch).
template <class F, class... Args>
void callHandler(const F &f, SocketIoSocket &socket, Args &&...args)
{
    if constexpr (std::is_invocable_v<const F &, SocketIoSocket &, Args...>)
        f(socket, std::forward<Args>(args)...);
    else
        f(socket);
}

} // namespace

// A slot that runs only while the socket exists and keeps it alive until it returns,
// so a listener may drop the last reference to the socket it is called from.
template <class F>
auto SocketIoSocket::guarded(F f)
{
    return [weak = weak_from_this(), f = std::move(f)](auto &&...args) {
        auto self = weak.lock();
        if (!self)
            return;
        callHandler(f, *self, std::forward<decltype(args)>(args)...);
    };
}

template <class T>
void SocketIoSocket::whenFinished(const QFuture<T> &future, void (SocketIoSocket::*then)())
{
    auto *watcher = new QFutureWatcher<T>(context_);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context_,
                     guarded([then](SocketIoSocket &s) { (s.*then)(); }));
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, &QObject::deleteLater);
    watcher->setFuture(future);
}

std::shared_ptr<SocketIoSocket> SocketIoSocket::create(SocketIoOptions options)
{
    std::shared_ptr<SocketIoSocket> socket(new SocketIoSocket(std::move(options)));
    auto *ctx = socket->context_;
    socket->connectTimer_ = singleShotTimer(ctx);
    socket->pingTimer_ = singleShotTimer(ctx);
    socket->heartbeatTimer_ = singleShotTimer(ctx);
    socket->reconnectTimer_ = singleShotTimer(ctx);
    QObject::connect(socket->connectTimer_, &QTimer::timeout, ctx,
                     socket->guarded([](SocketIoSocket &s) { s.onConnectTimeout(); }));
    QObject::connect(socket->pingTimer_, &QTimer::timeout, ctx,
                     socket->guarded([](SocketIoSocket &s) { s.onPingTimer(); }));
    QObject::connect(socket->heartbeatTimer_, &QTimer::timeout, ctx,
                     socket->guarded([](SocketIoSocket &s) { s.onTransportDown(kPingTimeout); }));
    QObject::connect(socket->reconnectTimer_, &QTimer::timeout, ctx,
                     socket->guarded([](SocketIoSocket &s) { s.openTransport(); }));
    socket->openTransport();
    return socket;
}

SocketIoSocket::SocketIoSocket(SocketIoOptions options)
    : options_(std::move(options)), nsp_(namespaceOf(options_.url)), context_(new QObject)
{
    if (options_.engineIoVersion != 3)
        options_.engineIoVersion = 4;
    reconnect_ = options_.reconnection;
    for (const auto &[key, value] : options_.query) {
        if (key == QLatin1String("userId"))
            userId_ = value;
    }
}

SocketIoSocket::~SocketIoSocket()
{
    destroyed_ = true;
    dropOutbox();
    closeTransport();
    stopTimers();
    reconnectTimer_->stop();
    // Signals of the websocket or a timer may be on the stack right now.
    context_->deleteLater();
}

QString SocketIoSocket::userId() const
{
    return userId_;
}

bool SocketIoSocket::isConnected() const
{
    return !destroyed_ && state_ == State::connected;
}

void SocketIoSocket::emit(const QString &event, const QJsonValue &data)
{
    emitOrdered(event, OrderedJson::fromQJsonValue(data));
}

void SocketIoSocket::emitOrdered(const QString &event, const OrderedJson &data)
{
    emitWritten(event, [&data](Utf8Chunks &out) { out.append(data.toJson()); });
}

void SocketIoSocket::emitWritten(const QString &event, const ArgumentWriter &writeArgument)
{
    if (destroyed_ || state_ == State::closed)
        return;
    QString frame = eventFrame(nsp_, event, writeArgument);
    if (outbox_.empty())
        deliver(std::move(frame));
    else
        outbox_.push_back(Outbound{std::move(frame)});
}

QFuture<void> SocketIoSocket::emitWrittenAside(const QString &event, ArgumentWriter writeArgument)
{
    auto sent = std::make_shared<QPromise<void>>();
    QFuture<void> future = sent->future();
    sent->start();
    if (destroyed_ || state_ == State::closed) {
        sent->finish();
        return future;
    }
    Outbound outbound{QString(), buildOnWorker(nsp_, event, std::move(writeArgument)), std::move(sent)};
    // Its end sends it and what waits behind it; a socket closed meanwhile has let it go.
    whenFinished(outbound.building, &SocketIoSocket::drainOutbox);
    outbox_.push_back(std::move(outbound));
    return future;
}

// An exception of the writer stays on the worker, in the result.
QFuture<SocketIoSocket::BuiltFrame> SocketIoSocket::buildOnWorker(QString nsp, QString event,
                                                                  ArgumentWriter writeArgument)
{
    return onWorker<BuiltFrame>([nsp = std::move(nsp), event = std::move(event),
                                 write = std::move(writeArgument)]() mutable {
        BuiltFrame built;
        try {
            built.frame = eventFrame(nsp, event, write);
        } catch (...) {
            built.failure = std::current_exception();
        }
        write = nullptr; // what it wrote from goes here, not on the UI thread
        return built;
    });
}

void SocketIoSocket::deliver(QString frame)
{
    if (state_ == State::connected) {
        if (ws_)
            ws_->sendTextMessage(frame);
    } else {
        sendBuffer_.append(std::move(frame));
    }
}

void SocketIoSocket::drainOutbox()
{
    while (!outbox_.empty()) {
        Outbound &next = outbox_.front();
        if (next.building.isValid() && !next.building.isFinished())
            return; // what came after it waits, so that frames go out in the order emitted
        Outbound outbound = std::move(next);
        outbox_.pop_front();
        std::exception_ptr failure;
        if (outbound.building.isValid()) {
            BuiltFrame built = outbound.building.takeResult();
            outbound.frame = std::move(built.frame);
            failure = built.failure;
        }
        if (!failure && !destroyed_ && state_ != State::closed)
            deliver(std::move(outbound.frame));
        if (outbound.sent) {
            if (failure)
                outbound.sent->setException(failure);
            outbound.sent->finish();
        }
    }
}

// Frames not yet sent when the socket closes are dropped, as an emit on a closed socket is.
void SocketIoSocket::dropOutbox()
{
    for (Outbound &outbound : std::exchange(outbox_, {})) {
        if (outbound.sent)
            outbound.sent->finish();
    }
}

void SocketIoSocket::on(const QString &event, Handler handler)
{
    if (handler)
        handlers_[event].append(std::move(handler));
}

void SocketIoSocket::destroy()
{
    if (destroyed_)
        return;
    destroyed_ = true;
    reconnect_ = false;
    state_ = State::closed;
    sendBuffer_.clear();
    dropOutbox();
    stopTimers();
    reconnectTimer_->stop();
    closeTransport();
}

void SocketIoSocket::dispose()
{
    if (!destroyed_) {
        const bool wasConnected = state_ == State::connected;
        if (wasConnected)
            sendPacket(SocketIoPacket{SocketIoPacketType::disconnect, nsp_});
        reconnect_ = false;
        state_ = State::closed;
        stopTimers();
        reconnectTimer_->stop();
        closeTransport();
        if (wasConnected)
            dispatch(QStringLiteral("disconnect"), kClientDisconnect);
        destroyed_ = true;
        sendBuffer_.clear();
        dropOutbox();
    }
    handlers_.clear();
}

QString SocketIoSocket::redact(QString text) const
{
    for (const auto &[key, value] : options_.query) {
        if (!options_.secretQueryKeys.contains(key) || value.isEmpty())
            continue;
        text.replace(value, QStringLiteral("***"));
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(value));
        if (encoded != value)
            text.replace(encoded, QStringLiteral("***"));
    }
    return text;
}

QUrl SocketIoSocket::transportUrl() const
{
    QUrl url;
    url.setScheme(options_.url.scheme() == QLatin1String("https") || options_.url.scheme() == QLatin1String("wss")
                      ? QStringLiteral("wss")
                      : QStringLiteral("ws"));
    url.setHost(options_.url.host());
    url.setPort(options_.url.port());
    url.setPath(options_.path);
    QUrlQuery query;
    for (const auto &[key, value] : options_.query)
        query.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(key)),
                           QString::fromLatin1(QUrl::toPercentEncoding(value)));
    query.addQueryItem(QStringLiteral("EIO"), QString::number(options_.engineIoVersion));
    query.addQueryItem(QStringLiteral("transport"), QStringLiteral("websocket"));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

void SocketIoSocket::openTransport()
{
    if (destroyed_)
        return;
    closeTransport();
    state_ = State::opening;
    pendingAttachments_ = 0;
    ws_ = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, context_);
    // What the websocket reports is handled after its signal returns, in the order it
    // came: the websocket holds a received text until then, and a "pushed" answer can
    // be many megabytes that should not stay in memory while it is being handled.
    QObject::connect(ws_, &QWebSocket::textMessageReceived, context_,
                     guarded([](SocketIoSocket &s, const QString &frame) {
                         s.receive(Inbound{Inbound::Kind::frame, frame});
                     }));
    QObject::connect(ws_, &QWebSocket::binaryMessageReceived, context_,
                     guarded([](SocketIoSocket &s, const QByteArray &) {
                         s.receive(Inbound{Inbound::Kind::binaryFrame, QString()});
                     }));
    QObject::connect(ws_, &QWebSocket::disconnected, context_,
                     guarded([](SocketIoSocket &s) { s.receive(Inbound{Inbound::Kind::down, kTransportClose}); }));
    QObject::connect(ws_, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), context_,
                     guarded([](SocketIoSocket &s, QAbstractSocket::SocketError) {
                         const QString reason =
                             s.ws_ ? s.redact(s.ws_->errorString()) : QStringLiteral("websocket error");
                         s.receive(Inbound{Inbound::Kind::down,
                                           reason.isEmpty() ? QStringLiteral("websocket error") : reason});
                     }));
    connectTimer_->start(options_.timeout);
    ws_->open(QNetworkRequest(transportUrl()));
}

void SocketIoSocket::closeTransport()
{
    if (!ws_)
        return;
    QWebSocket *ws = ws_;
    ws_ = nullptr;
    sessionId_.clear();
    inbox_.clear(); // what the old transport still had to say is of no use now
    // No signal of a closed transport reaches this socket any more.
    QObject::disconnect(ws, nullptr, context_, nullptr);
    if (ws->state() == QAbstractSocket::ConnectedState)
        ws->close();
    else
        ws->abort();
    ws->deleteLater();
}

void SocketIoSocket::stopTimers()
{
    connectTimer_->stop();
    pingTimer_->stop();
    heartbeatTimer_->stop();
}

void SocketIoSocket::receive(Inbound inbound)
{
    if (destroyed_ || !ws_)
        return;
    inbox_.push_back(std::move(inbound));
    scheduleDrain();
}

void SocketIoSocket::scheduleDrain()
{
    if (drainScheduled_ || inbox_.empty())
        return;
    drainScheduled_ = true;
    QMetaObject::invokeMethod(context_, guarded([](SocketIoSocket &s) { s.drainInbox(); }), Qt::QueuedConnection);
}

void SocketIoSocket::drainInbox()
{
    // Items that arrive while one is handled (a listener may run a nested event loop)
    // are taken by this loop, after the earlier ones.
    struct Drained {
        bool &scheduled;
        ~Drained() { scheduled = false; }
    } drained{drainScheduled_};
    while (!inbox_.empty() && !destroyed_ && ws_) {
        Inbound &next = inbox_.front();
        if (next.kind == Inbound::Kind::frame && !next.reading.isValid() && isReadAside(next.text))
            readAside(next);
        if (next.reading.isValid() && !next.reading.isFinished())
            return; // what came after it waits, so that everything is handled in order
        Inbound inbound = std::move(next);
        inbox_.pop_front();
        switch (inbound.kind) {
        case Inbound::Kind::frame:
            if (inbound.reading.isValid())
                onReadMessage(std::move(inbound.reading));
            else
                onFrame(std::move(inbound.text));
            break;
        case Inbound::Kind::binaryFrame:
            onBinaryFrame();
            break;
        case Inbound::Kind::down:
            onTransportDown(inbound.text);
            break;
        }
    }
}

void SocketIoSocket::readAside(Inbound &inbound)
{
    if (inbound.text.size() >= largeFrame)
        releaseFreedMemory(); // the websocket's buffers of this frame, before it is read
    inbound.reading = readOnWorker(std::exchange(inbound.text, QString()));
    // Its end resumes the inbox; a transport closed meanwhile has emptied it.
    whenFinished(inbound.reading, &SocketIoSocket::scheduleDrain);
}

void SocketIoSocket::onReadMessage(Reading reading)
{
    noteServerTraffic();
    {
        const std::optional<SocketIoMessage> message =
            reading.resultCount() > 0 ? reading.result() : std::optional<SocketIoMessage>();
        reading = Reading(); // the future's copy of the tree goes with the message
        onMessage(message);
    }
    releaseFreedMemory(); // the tree and what handling it left
}

void SocketIoSocket::onFrame(QString frame)
{
    if (destroyed_ || !ws_)
        return;
    const auto type = EngineIo::typeOf(frame);
    if (!type) {
        Logger::info(QStringLiteral("socket: ignored a frame that is no Engine.IO packet"));
        return;
    }
    frame.remove(0, 1); // the type digit; the text itself is not copied
    const bool large = frame.size() >= largeFrame;
    if (large)
        releaseFreedMemory(); // the websocket's buffers of this frame, before it is read
    onEnginePacket(EngineIoPacket{*type, std::move(frame)});
    if (large)
        releaseFreedMemory(); // its tree and what handling it left
}

void SocketIoSocket::onBinaryFrame()
{
    // Only attachments of binary events arrive this way; the channel carries none it reads.
    if (pendingAttachments_ > 0)
        --pendingAttachments_;
}

void SocketIoSocket::noteServerTraffic()
{
    // Engine.IO 3: any packet shows the server is there.
    if (options_.engineIoVersion == 3 && state_ != State::opening)
        resetHeartbeat(timerSpan(qint64(pingInterval_) + pingTimeout_));
}

void SocketIoSocket::onEnginePacket(EngineIoPacket packet)
{
    const bool legacy = options_.engineIoVersion == 3;
    noteServerTraffic();
    switch (packet.type) {
    case EngineIoPacketType::open:
        if (state_ == State::opening)
            onHandshake(packet.data);
        break;
    case EngineIoPacketType::ping:
        // Engine.IO 4: the server pings, the client answers and counts the server gone
        // when the next ping is late.
        sendEngine(EngineIoPacketType::pong, packet.data);
        if (!legacy)
            resetHeartbeat(timerSpan(qint64(pingInterval_) + pingTimeout_));
        break;
    case EngineIoPacketType::pong:
        if (legacy) {
            // Engine.IO 3: the answer to our ping; the next one after the interval.
            pingTimer_->start(pingInterval_);
        }
        break;
    case EngineIoPacketType::message:
        if (state_ == State::open || state_ == State::connected)
            onMessage(SocketIo::decodeMessage(std::move(packet.data)));
        break;
    case EngineIoPacketType::close:
        onTransportDown(kTransportClose);
        break;
    case EngineIoPacketType::upgrade:
    case EngineIoPacketType::noop:
        break;
    }
}

void SocketIoSocket::onMessage(const std::optional<SocketIoMessage> &message)
{
    if (state_ != State::open && state_ != State::connected)
        return;
    if (message)
        onSocketIoPacket(*message);
    else
        Logger::info(QStringLiteral("socket: ignored a message that is no Socket.IO packet"));
}

void SocketIoSocket::onHandshake(const QString &data)
{
    const auto handshake = EngineIo::parseHandshake(data);
    if (!handshake) {
        Logger::info(QStringLiteral("socket: the server's open packet is unreadable"));
        onTransportDown(QStringLiteral("bad handshake"));
        return;
    }
    connectTimer_->stop();
    sessionId_ = handshake->sid;
    pingInterval_ = handshake->pingInterval;
    pingTimeout_ = handshake->pingTimeout;
    state_ = State::open;
    resetHeartbeat(timerSpan(qint64(pingInterval_) + pingTimeout_));
    if (options_.engineIoVersion == 3)
        pingTimer_->start(pingInterval_);
    // No auth object: the query of the websocket URL carries what the server checks.
    sendPacket(SocketIoPacket{SocketIoPacketType::connect, nsp_});
}

void SocketIoSocket::onSocketIoPacket(const SocketIoMessage &packet)
{
    if (packet.type == SocketIoPacketType::binaryEvent || packet.type == SocketIoPacketType::binaryAck) {
        pendingAttachments_ = packet.attachments;
        Logger::info(QStringLiteral("socket: ignored a binary packet"));
        return;
    }
    if (packet.nsp != nsp_)
        return; // Engine.IO 3 servers also report the default namespace "/"
    switch (packet.type) {
    case SocketIoPacketType::connect:
        if (state_ != State::open)
            return;
        state_ = State::connected;
        attempts_ = 0;
        dispatch(QStringLiteral("connect"), QJsonValue());
        flushBuffer();
        break;
    case SocketIoPacketType::disconnect: {
        const bool wasConnected = state_ == State::connected;
        reconnect_ = false;
        state_ = State::closed;
        stopTimers();
        closeTransport();
        if (wasConnected)
            dispatch(QStringLiteral("disconnect"), kServerDisconnect);
        break;
    }
    case SocketIoPacketType::connectError:
        // The namespace refused us; asking again would be refused again.
        reconnect_ = false;
        state_ = State::closed;
        stopTimers();
        closeTransport();
        dispatch(QStringLiteral("connect_error"), packet.data.value_or(QJsonValue()));
        break;
    case SocketIoPacketType::event: {
        if (state_ != State::connected || !packet.data)
            return;
        const QJsonArray args = packet.data->toArray();
        const QJsonValue name = args.at(0);
        const QString event = name.isString() ? name.toString() : QString::number(qint64(name.toDouble()));
        dispatch(event, args.size() > 1 ? args.at(1) : QJsonValue());
        break;
    }
    case SocketIoPacketType::ack:
    case SocketIoPacketType::binaryEvent:
    case SocketIoPacketType::binaryAck:
        break;
    }
}

void SocketIoSocket::onTransportDown(const QString &reason)
{
    if (destroyed_ || state_ == State::closed || state_ == State::idle)
        return;
    const State was = state_;
    state_ = State::idle;
    stopTimers();
    closeTransport();
    if (was == State::connected) {
        Logger::info(QStringLiteral("socket: disconnected from %1 (%2)").arg(nsp_, reason));
        dispatch(QStringLiteral("disconnect"), reason);
    } else {
        Logger::info(QStringLiteral("socket: could not connect to %1 (%2)").arg(nsp_, reason));
        dispatch(QStringLiteral("connect_error"), messageObject(reason));
    }
    scheduleReconnect();
}

void SocketIoSocket::onConnectTimeout()
{
    if (destroyed_ || state_ != State::opening)
        return;
    state_ = State::idle;
    stopTimers();
    closeTransport();
    Logger::info(QStringLiteral("socket: connecting to %1 timed out").arg(nsp_));
    dispatch(QStringLiteral("connect_timeout"), qint64(options_.timeout.count()));
    scheduleReconnect();
}

void SocketIoSocket::onPingTimer()
{
    if (destroyed_ || !ws_ || options_.engineIoVersion != 3)
        return;
    // Engine.IO 3: the client pings; the server is gone when no pong follows in time.
    sendEngine(EngineIoPacketType::ping);
    resetHeartbeat(milliseconds(pingTimeout_));
}

void SocketIoSocket::resetHeartbeat(milliseconds timeout)
{
    heartbeatTimer_->start(timeout);
}

void SocketIoSocket::scheduleReconnect()
{
    if (destroyed_ || !reconnect_ || state_ == State::closed) {
        state_ = State::closed;
        return;
    }
    // Exponential back-off with jitter, as socket.io clients do by default.
    const double base = double(options_.reconnectionDelay.count()) * std::pow(2.0, std::min(attempts_, 16));
    double delay = base;
    if (options_.randomizationFactor > 0) {
        const double deviation = options_.randomizationFactor * base;
        const double r = QRandomGenerator::global()->generateDouble();
        delay = (int(std::floor(r * 10)) & 1) ? base + r * deviation : base - r * deviation;
    }
    delay = std::clamp(delay, 0.0, double(options_.reconnectionDelayMax.count()));
    ++attempts_;
    reconnectTimer_->start(milliseconds(qint64(delay)));
}

void SocketIoSocket::sendEngine(EngineIoPacketType type, const QString &data)
{
    if (ws_)
        ws_->sendTextMessage(EngineIo::encode(EngineIoPacket{type, data}));
}

void SocketIoSocket::sendMessage(const QString &socketIoText)
{
    sendEngine(EngineIoPacketType::message, socketIoText);
}

void SocketIoSocket::sendPacket(const SocketIoPacket &packet)
{
    sendMessage(SocketIo::encode(packet));
}

void SocketIoSocket::flushBuffer()
{
    const QList<QString> pending = std::exchange(sendBuffer_, {});
    for (const QString &frame : pending) {
        if (ws_)
            ws_->sendTextMessage(frame);
    }
}

void SocketIoSocket::dispatch(const QString &event, const QJsonValue &data)
{
    if (destroyed_)
        return;
    const QList<Handler> handlers = handlers_.value(event);
    for (const Handler &handler : handlers) {
        if (destroyed_)
            return;
        try {
            handler(data);
        } catch (...) {
            Logger::error(QStringLiteral("socket: the listener of \"%1\" failed").arg(event), std::current_exception());
        }
    }
}
