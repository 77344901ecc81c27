#include "app/widgets/overlay/overlay_host.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "app/widgets/overlay/styled_toast.h"

#include "app/core/theme/theme_application.h"
#include "app/core/state/async.h"
#include "app/core/platform/platform_layers.h"
#include "app/core/platform/window_manager.h"
#include "app/widgets/overlay/motion.h"
#include "app/widgets/overlay/styled_loading.h"
#include "core/platform/delay.h"
#include "core/platform/platform_services.h"

#include <QApplication>
#include <QCoroSignal>
#include <QFocusEvent>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <chrono>

QCoro::Task<void> DialogHandle::closed() const
{
    std::shared_ptr<DialogRecord> record = record_;
    if (!record || !record->isOpen()) co_return;
    co_await qCoro(record.get(), &DialogRecord::closed);
}

namespace {

QList<QPointer<OverlayHost>> &hosts()
{
    static QList<QPointer<OverlayHost>> list;
    return list;
}

// The platform's standard inset between a dialog and the window's edges.
constexpr int dialogInsetH = 40;
constexpr int dialogInsetV = 24;
constexpr int fadeMs = 200;

bool isInside(const QObject *object, const QWidget *ancestor)
{
    for (const QObject *o = object; o; o = o->parent())
        if (o == ancestor) return true;
    return false;
}

}  // namespace

// One entry of the dialog stack: the mask over the whole window and the content on it.
class DialogEntry : public QWidget {
public:
    DialogEntry(OverlayHost *host, QWidget *content, DialogOptions options, std::shared_ptr<DialogRecord> record)
        : QWidget(host), host_(host), content_(content), options_(std::move(options)), record_(std::move(record))
    {
        setObjectName(QStringLiteral("dialogEntry"));
        // Keeps the keyboard inside when the content takes none. Not by a click: a click on
        // what takes no keys (an emoji, a label, the dialog's ground) leaves them in the
        // field that has them.
        setFocusPolicy(Qt::TabFocus);
        content_->setParent(this);
        content_->show();
    }

    QWidget *content() const { return content_; }
    const std::shared_ptr<DialogRecord> &record() const { return record_; }
    // The widget of this dialog that had the focus last: where the focus goes back to
    // when it strayed (a screen beneath took it, a loading overlay came and went).
    QWidget *lastFocus() const { return lastFocus_; }
    void setLastFocus(QWidget *widget) { lastFocus_ = widget; }
    bool closing() const { return closing_; }

    void layoutContent()
    {
        setGeometry(host_->rect());
        if (content_->property(OverlayHost::coversWindowProperty).toBool()) {
            restPos_ = QPoint(0, 0);
            content_->setGeometry(rect());
            return;
        }
        // A panel at the left or right edge, centred vertically, may take the whole height.
        const bool edgePanel = (options_.alignment & (Qt::AlignLeft | Qt::AlignRight)) &&
                               !(options_.alignment & (Qt::AlignTop | Qt::AlignBottom));
        const QSize available(qMax(0, width() - 2 * dialogInsetH),
                              edgePanel ? height() : qMax(0, height() - 2 * dialogInsetV));
        QSize size = content_->sizeHint();
        if (!size.isValid()) size = content_->size();
        size = size.boundedTo(content_->maximumSize()).expandedTo(content_->minimumSize());
        if (!options_.attachTo && !options_.position) size = size.boundedTo(available);
        QPoint pos;
        if (options_.position) {
            pos = mapFrom(window(), *options_.position);
        } else if (options_.attachTo) {
            const QWidget *anchor = options_.attachTo;
            const QPoint below = anchor->mapTo(window(), QPoint(anchor->width() / 2, anchor->height()));
            const QPoint local = mapFrom(window(), below);
            pos = QPoint(local.x() - size.width() / 2, local.y() + 4);
            pos.setX(std::clamp(pos.x(), 0, qMax(0, width() - size.width())));
            pos.setY(std::clamp(pos.y(), 0, qMax(0, height() - size.height())));
        } else {
            const Qt::Alignment a = options_.alignment;
            int x = (width() - size.width()) / 2;
            int y = (height() - size.height()) / 2;
            if (a & Qt::AlignRight) x = width() - size.width();
            if (a & Qt::AlignLeft) x = 0;
            if (a & Qt::AlignTop) y = 0;
            if (a & Qt::AlignBottom) y = height() - size.height();
            pos = QPoint(x, y);
        }
        restPos_ = pos;
        content_->setGeometry(QRect(animatedPos(), size));
    }

    void animateIn()
    {
        setProgress(0);
        run(1.0, {});
    }

    void animateOutAndDelete()
    {
        closing_ = true;
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        QPointer<DialogEntry> self(this);
        run(0.0, [self] {
            if (self) self->deleteLater();
        });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const ThemeTokens &t = currentTokens();
        QColor mask = options_.maskColor.isValid() ? options_.maskColor : t.dialogMask;
        if (!options_.maskColor.isValid() && t.dark && content_ &&
            content_->property(StyledDialog::deepMaskInDarkProperty).toBool())
            mask = t.dialogMaskDark;
        mask.setAlphaF(mask.alphaF() * progress_);
        p.fillRect(rect(), mask);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        event->accept();
        if (closing_ || content_->geometry().contains(event->position().toPoint())) return;
        // A click on the mask closes this dialog (not whichever is newest).
        host_->dismissDialog(DialogHandle(record_));
    }
    void mouseReleaseEvent(QMouseEvent *event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent *event) override { event->accept(); }
    void wheelEvent(QWheelEvent *event) override { event->accept(); }

private:
    bool slides() const
    {
        return !options_.attachTo && !options_.position && options_.alignment != Qt::AlignCenter &&
               (options_.alignment & (Qt::AlignLeft | Qt::AlignRight));
    }

    QPoint animatedPos() const
    {
        if (!slides()) return restPos_;
        const int travel = content_->width() > 0 ? content_->width() : 200;
        const int dir = (options_.alignment & Qt::AlignRight) ? 1 : -1;
        return restPos_ + QPoint(qRound(dir * travel * (1.0 - progress_)), 0);
    }

    void setProgress(qreal value)
    {
        progress_ = value;
        if (value >= 1.0) {
            content_->setGraphicsEffect(nullptr);
        } else {
            auto *effect = qobject_cast<QGraphicsOpacityEffect *>(content_->graphicsEffect());
            if (!effect) {
                effect = new QGraphicsOpacityEffect(content_);
                content_->setGraphicsEffect(effect);
            }
            effect->setOpacity(slides() ? 1.0 : value);
        }
        content_->move(animatedPos());
        update();
    }

    void run(qreal to, std::function<void()> finished)
    {
        const int ms = Motion::duration(options_.fadeMs);
        if (ms <= 0) {
            setProgress(to);
            if (finished) finished();
            return;
        }
        auto *timer = new QVariantAnimation(this);
        timer->setStartValue(progress_);
        timer->setEndValue(to);
        timer->setDuration(ms);
        timer->setEasingCurve(QEasingCurve::OutCubic);
        connect(timer, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setProgress(v.toReal()); });
        if (finished) connect(timer, &QVariantAnimation::finished, this, std::move(finished));
        timer->start(QAbstractAnimation::DeleteWhenStopped);
    }

    OverlayHost *host_;
    QWidget *content_;
    DialogOptions options_;
    std::shared_ptr<DialogRecord> record_;
    qreal progress_ = 1.0;
    QPoint restPos_;
    bool closing_ = false;
    QPointer<QWidget> lastFocus_;
};

// The loading overlay: its mask takes every click and does nothing with it. Its body
// is made when first shown: laying its text out loads fonts, which no start waits for.
class LoadingLayer : public QWidget {
public:
    explicit LoadingLayer(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("loadingOverlay"));
        setFocusPolicy(Qt::StrongFocus);
        setVisible(false);
    }

    StyledLoading *body()
    {
        if (!body_)
            body_ = new StyledLoading(QString(), this);
        return body_;
    }
    QString message() const { return body_ ? body_->message() : QString(); }

    void layoutBody()
    {
        setGeometry(parentWidget()->rect());
        if (!body_)
            return;
        body_->adjustSize();
        const QSize s = body_->sizeHint();
        body_->setGeometry(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), currentTokens().dialogMask);
    }
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent *event) override { event->accept(); }
    void wheelEvent(QWheelEvent *event) override { event->accept(); }

private:
    StyledLoading *body_ = nullptr;
};

// The toast layer: above everything, never takes input.
class ToastLayer : public QWidget {
public:
    explicit ToastLayer(QWidget *window) : QWidget(window)
    {
        setObjectName(QStringLiteral("toastLayer"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setVisible(false);
    }
    ~ToastLayer() override { releaseWindow(); }

    struct Entry {
        QPointer<QWidget> body;
        int displayMs = 0;
    };

    void enqueue(QWidget *body, int displayMs)
    {
        body->setParent(this);
        body->setAttribute(Qt::WA_TransparentForMouseEvents);
        body->setVisible(false);
        queue_.push_back({body, displayMs});
        if (!current_) showNext();
    }

    QWidget *current() const { return current_; }
    int queued() const { return static_cast<int>(queue_.size()); }

    void layoutToast()
    {
        setGeometry(parentWidget()->rect());
        if (!current_) return;
        const QSize s = current_->sizeHint().boundedTo(size());
        // Bottom centre, whatever the body's own wish: at the top a toast would hide the
        // sign-in logo and the page's title. One may ask to sit nearer the edge.
        const int lower = current_->property(StyledToast::lowerByProperty).toInt();
        current_->setGeometry(QRect(QPoint((width() - s.width()) / 2, height() - s.height() + lower), s));
    }

private:
    void showNext()
    {
        while (!queue_.empty() && !queue_.front().body) queue_.pop_front();
        if (queue_.empty()) {
            current_ = nullptr;
            setVisible(false);
            releaseWindow();
            return;
        }
        holdWindow();
        Entry entry = queue_.front();
        queue_.pop_front();
        current_ = entry.body;
        setVisible(true);
        raise();
        layoutToast();
        auto *effect = new QGraphicsOpacityEffect(current_);
        effect->setOpacity(0);
        current_->setGraphicsEffect(effect);
        current_->setVisible(true);
        QPointer<ToastLayer> self(this);
        QPointer<QWidget> body = current_;
        Motion::animate(effect, "opacity", 0.0, 1.0, fadeMs, QEasingCurve::OutCubic, [self, body, entry] {
            if (!self || !body) return;
            body->setGraphicsEffect(nullptr);
            launch(self->stay(body, entry.displayMs), QStringLiteral("toast display"));
        });
    }

    QCoro::Task<void> stay(QPointer<QWidget> body, int displayMs)
    {
        QPointer<ToastLayer> self(this);
        co_await PlatformServices::delay().wait(std::chrono::milliseconds(displayMs));
        if (!self || !body || body != current_) co_return;
        auto *effect = new QGraphicsOpacityEffect(body);
        body->setGraphicsEffect(effect);
        Motion::animate(effect, "opacity", 1.0, 0.0, fadeMs, QEasingCurve::InCubic, [self, body] {
            if (!self) return;
            if (body) body->deleteLater();
            self->current_ = nullptr;
            self->showNext();
        });
    }

    // A toast is drawn in the window, so a see-through window (its opacity setting) would
    // blend it with the desktop: the window stays opaque while toasts show.
    void holdWindow()
    {
        // Never the one to make the system's layers (a toast outliving a test's fakes).
        if (heldWindow_.lock() || !PlatformLayers::isInstalled()) return;
        const std::shared_ptr<WindowManager> window = PlatformLayers::get().windowManager;
        if (!window) return;
        window->holdOpaque();
        heldWindow_ = window;
    }
    void releaseWindow()
    {
        if (const std::shared_ptr<WindowManager> window = heldWindow_.lock()) window->releaseOpaque();
        heldWindow_.reset();
    }

    std::deque<Entry> queue_;
    QPointer<QWidget> current_;
    std::weak_ptr<WindowManager> heldWindow_;
};

OverlayHost::OverlayHost(QWidget *window) : QWidget(window), window_(window)
{
    setObjectName(QStringLiteral("overlayHost"));
    setAttribute(Qt::WA_NoSystemBackground);
    loading_ = new LoadingLayer(this);
    toasts_ = new ToastLayer(window);
    connect(qApp, &QApplication::focusChanged, this, &OverlayHost::onFocusChanged);
    qApp->installEventFilter(this);
    hosts().append(this);
    syncGeometry();
    setVisible(false);
}

OverlayHost::~OverlayHost()
{
    hosts().removeAll(this);
    hosts().removeAll(nullptr);
    for (DialogEntry *entry : entries_) entry->record()->markClosed();
    delete toasts_.data();
}

OverlayHost *OverlayHost::installed()
{
    auto &list = hosts();
    list.removeAll(nullptr);
    return list.isEmpty() ? nullptr : list.last().data();
}

DialogHandle OverlayHost::showDialog(QWidget *content, DialogOptions options)
{
    auto record = std::make_shared<DialogRecord>(++nextId_);
    if (entries_.empty()) focusBeforeDialogs_ = QApplication::focusWidget();
    auto *entry = new DialogEntry(this, content, std::move(options), record);
    entries_.push_back(entry);
    // Guarded as a QObject: the entries also go while the host itself is destroyed,
    // when it is no longer an OverlayHost and must not be touched as one.
    QPointer<QObject> alive(this);
    OverlayHost *host = this;
    connect(entry, &QObject::destroyed, this, [alive, host] {
        // Deleted after its out-animation: maybe the last one left.
        if (alive) QTimer::singleShot(0, alive.data(), [alive, host] {
            if (alive) host->updateVisibility();
        });
    });
    updateVisibility();
    syncGeometry();
    entry->setVisible(true);
    raiseLayers();
    entry->animateIn();
    focusTop();
    return DialogHandle(record);
}

bool OverlayHost::dismissDialog()
{
    if (entries_.empty()) return false;
    closeEntry(entries_.back());
    return true;
}

bool OverlayHost::dismissDialog(const DialogHandle &handle)
{
    if (!handle.isOpen()) return false;
    for (DialogEntry *entry : entries_) {
        if (entry->record()->id() == handle.id()) {
            closeEntry(entry);
            return true;
        }
    }
    return false;
}

void OverlayHost::dismissAllDialogs()
{
    while (!entries_.empty()) closeEntry(entries_.back());
}

DialogHandle OverlayHost::handleOf(const QWidget *widget) const
{
    for (DialogEntry *entry : entries_)
        if (isInside(widget, entry)) return DialogHandle(entry->record());
    return {};
}

void OverlayHost::closeEntry(DialogEntry *entry)
{
    const bool wasTop = !entries_.empty() && entries_.back() == entry;
    std::erase(entries_, entry);
    // Off the stack at once; the content goes after its out-animation.
    closing_.emplace_back(entry);
    entry->record()->markClosed();
    entry->animateOutAndDelete();
    if (entries_.empty()) {
        QPointer<QWidget> previous = focusBeforeDialogs_;
        focusBeforeDialogs_ = nullptr;
        // Gone or hidden meanwhile (an editor replaced by a new one): the window gives
        // the focus to where the author types on its current screen.
        if (previous && previous->isVisible()) previous->setFocus(Qt::OtherFocusReason);
        else if (window_) window_->setFocus(Qt::OtherFocusReason);
    } else if (wasTop) {
        focusTop();
    }
    updateVisibility();
}

void OverlayHost::focusTop(bool first)
{
    if (entries_.empty()) return;
    DialogEntry *top = entries_.back();
    QWidget *focus = QApplication::focusWidget();
    if (focus && isInside(focus, top)) return;
    QWidget *target = nullptr;
    if (QWidget *last = top->lastFocus(); !first && last && last->isVisibleTo(top) && last->isEnabled()) target = last;
    if (!target && top->content()->focusProxy()) target = top->content()->focusProxy();
    if (!target) {
        // The first widget in the content's chain that takes the keyboard.
        for (QWidget *w : top->content()->findChildren<QWidget *>()) {
            if (w->isVisibleTo(top) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
                target = w;
                break;
            }
        }
    }
    (target ? target : top)->setFocus(Qt::PopupFocusReason);
}

bool OverlayHost::insideTop(const QObject *object) const
{
    if (entries_.empty()) return true;
    return isInside(object, entries_.back()) || isInside(object, loading_);
}

void OverlayHost::onFocusChanged(QWidget *, QWidget *now)
{
    if (entries_.empty() || !now || !window_ || now->window() != window_) return;
    if (isInside(now, entries_.back())) {
        entries_.back()->setLastFocus(now);
        return;
    }
    if (isInside(now, loading_)) return;
    // Tab and Backtab past the dialog's ends wrap round to its first field.
    const bool tabbed = lastFocusReason_ == Qt::TabFocusReason || lastFocusReason_ == Qt::BacktabFocusReason;
    // A text field beneath that takes the focus while a dialog is open (an editor built
    // anew under the settings) is where the author types once the dialogs close.
    if (!tabbed && !isInside(now, this) && now->testAttribute(Qt::WA_InputMethodEnabled)) focusBeforeDialogs_ = now;
    // The focus trap: focus never rests beneath the newest dialog; it goes back to the
    // field of the dialog that had it.
    QTimer::singleShot(0, this, [this, tabbed] { focusTop(tabbed); });
}

bool OverlayHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::Resize:
            syncGeometry();
            break;
        case QEvent::ChildAdded:
            // Screens added later stay beneath the overlays.
            QTimer::singleShot(0, this, [this] { raiseLayers(); });
            break;
        default:
            break;
        }
        return false;
    }
    if (event->type() == QEvent::FocusIn) lastFocusReason_ = static_cast<QFocusEvent *>(event)->reason();
    if (entries_.empty() && !isLoadingShown()) return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod: {
        // Keys for widgets beneath the dialog are dropped; the application shortcuts
        // were matched before the key event was delivered, so they still fire.
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || !window_ || widget->window() != window_) return false;
        // The loading overlay covers everything beneath it, the newest dialog included.
        if (isLoadingShown()) return !isInside(widget, loading_);
        if (!insideTop(widget)) {
            focusTop();
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

void OverlayHost::syncGeometry()
{
    if (!window_) return;
    setGeometry(window_->rect());
    for (DialogEntry *entry : entries_) entry->layoutContent();
    for (const QPointer<DialogEntry> &entry : closing_)
        if (entry) entry->setGeometry(rect());
    loading_->layoutBody();
    toasts_->layoutToast();
}

void OverlayHost::updateVisibility()
{
    const bool any = !entries_.empty() || isLoadingShown();
    std::erase_if(closing_, [](const QPointer<DialogEntry> &entry) { return entry.isNull(); });
    const bool closingLeft = !closing_.empty();
    // Entries still fading out draw, but take nothing; the host hides when the last goes.
    setAttribute(Qt::WA_TransparentForMouseEvents, !any);
    setVisible(any || closingLeft);
    if (any) raiseLayers();
}

void OverlayHost::raiseLayers()
{
    raise();
    loading_->raise();
    toasts_->raise();
}

// ---- loading -------------------------------------------------------------------------

void OverlayHost::showLoading(const QString &message)
{
    rawLoading_ = true;
    rawMessage_ = message;
    showLoadingNow(message);
}

void OverlayHost::dismissLoading()
{
    if (!rawLoading_) return;
    if (shownThisTurn_) {
        // Held back to the next turn: a show and a dismiss in one turn leave nothing.
        const quint64 generation = loadingGeneration_;
        QTimer::singleShot(0, this, [this, generation] {
            if (generation == loadingGeneration_) dismissLoading();
        });
        return;
    }
    rawLoading_ = false;
    // A scope still running keeps the overlay, with its own message.
    if (!loadingScopes_.empty())
        showLoadingNow(loadingScopes_.back().second);
    else
        hideLoadingNow();
}

void OverlayHost::endAllLoading()
{
    rawLoading_ = false;
    loadingScopes_.clear();
    if (isLoadingShown()) hideLoadingNow();
}

quint64 OverlayHost::acquireLoading(const QString &message)
{
    const quint64 scope = ++nextId_;
    loadingScopes_.emplace_back(scope, message);
    showLoadingNow(message);
    return scope;
}

void OverlayHost::releaseLoading(quint64 scope)
{
    const auto before = loadingScopes_.size();
    std::erase_if(loadingScopes_, [scope](const auto &s) { return s.first == scope; });
    if (before == loadingScopes_.size()) return;
    if (!loadingScopes_.empty()) {
        showLoadingNow(loadingScopes_.back().second);
    } else if (!rawLoading_) {
        hideLoadingNow();
    }
}

void OverlayHost::showLoadingNow(const QString &message)
{
    ++loadingGeneration_;
    if (!shownThisTurn_) {
        shownThisTurn_ = true;
        QTimer::singleShot(0, this, [this] { shownThisTurn_ = false; });
    }
    loading_->body()->setMessage(message);
    const bool wasShown = loading_->isVisibleTo(this);
    loading_->setVisible(true);
    updateVisibility();
    loading_->layoutBody();
    raiseLayers();
    if (!wasShown) {
        focusBeforeLoading_ = QApplication::focusWidget();
        loading_->setFocus(Qt::PopupFocusReason);
        auto *effect = new QGraphicsOpacityEffect(loading_);
        loading_->setGraphicsEffect(effect);
        QPointer<LoadingLayer> layer = loading_;
        Motion::animate(effect, "opacity", 0.0, 1.0, fadeMs, QEasingCurve::OutCubic, [layer] {
            if (layer) layer->setGraphicsEffect(nullptr);
        });
    }
}

void OverlayHost::hideLoadingNow()
{
    ++loadingGeneration_;
    const bool wasShown = loading_->isVisibleTo(this);
    loading_->setGraphicsEffect(nullptr);
    loading_->setVisible(false);
    updateVisibility();
    QPointer<QWidget> previous = std::exchange(focusBeforeLoading_, nullptr);
    if (!entries_.empty()) focusTop();
    else if (wasShown && previous && previous->isVisible()) previous->setFocus(Qt::OtherFocusReason);
    else if (wasShown && window_) window_->setFocus(Qt::OtherFocusReason);
}

void OverlayHost::enqueueToast(QWidget *body, int displayMs)
{
    toasts_->enqueue(body, displayMs);
    toasts_->raise();
}

// ---- inspection ----------------------------------------------------------------------

int OverlayHost::dialogCount() const { return static_cast<int>(entries_.size()); }

QWidget *OverlayHost::topDialog() const { return entries_.empty() ? nullptr : entries_.back()->content(); }

QWidget *OverlayHost::dialogAt(int index) const
{
    if (index < 0 || index >= dialogCount()) return nullptr;
    return entries_[static_cast<std::size_t>(index)]->content();
}

bool OverlayHost::isLoadingShown() const { return loading_ && loading_->isVisibleTo(const_cast<OverlayHost *>(this)); }

QString OverlayHost::loadingMessage() const { return loading_->message(); }

QWidget *OverlayHost::loadingWidget() const { return loading_; }

QWidget *OverlayHost::currentToast() const { return toasts_->current(); }

int OverlayHost::queuedToastCount() const { return toasts_->queued(); }

QWidget *OverlayHost::toastLayer() const { return toasts_; }
