#pragma once

#include "app/widgets/overlay/dialog_handle.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <deque>
#include <optional>
#include <memory>
#include <vector>

class DialogEntry;
class LoadingLayer;
class ToastLayer;

struct DialogOptions {
    Qt::Alignment alignment = Qt::AlignCenter;
    QColor maskColor;  // none given: the look's dialogMask
    // Attached dialogs (tooltips) sit below this widget, centred on it.
    QPointer<QWidget> attachTo;
    // Else, when set: the content's top-left corner in the window's coordinates.
    std::optional<QPoint> position;
    int fadeMs = 200;
};

// The one overlay layer of a window: a child of the window covering it, above the routes.
// From bottom to top: the dialog stack, the loading overlay, the toasts. The dialog and
// loading layers take the input while they show (each dialog behind its mask; keys stay
// inside the top dialog); toasts never take input. The host is hidden while neither a
// dialog nor the loading overlay shows, so the window beneath gets every event.
class OverlayHost : public QWidget {
    Q_OBJECT

public:
    explicit OverlayHost(QWidget *window);
    ~OverlayHost() override;

    // The host the static fronts reach (the newest one alive); null when none.
    static OverlayHost *installed();

    // Dialogs. The host takes ownership of `content`. A content whose property
    // `coversWindowProperty` is true fills the whole window (a full-window panel).
    static constexpr const char *coversWindowProperty = "overlayCoversWindow";
    DialogHandle showDialog(QWidget *content, DialogOptions options = {});
    // Closes the newest dialog; false when none is open.
    bool dismissDialog();
    // Closes that entry only; false when it is not open any more.
    bool dismissDialog(const DialogHandle &handle);
    void dismissAllDialogs();
    // The entry whose content holds `widget` (empty when none does).
    DialogHandle handleOf(const QWidget *widget) const;

    // Loading overlay (one at most; a second show keeps it and takes the newer text).
    // dismissLoading ends what showLoading put up; scopes keep theirs.
    void showLoading(const QString &message);
    void dismissLoading();
    // Ends the overlay whoever holds it (signing out leaves nothing to wait for).
    void endAllLoading();
    // Scoped loading: the overlay shows while at least one scope holds it, with the
    // newest scope's message.
    quint64 acquireLoading(const QString &message);
    void releaseLoading(quint64 scope);

    // Toasts: first in, first out, one at a time. The host takes ownership of `body`.
    void enqueueToast(QWidget *body, int displayMs);

    // Inspection for tests and for the shell.
    int dialogCount() const;
    QWidget *topDialog() const;          // the content of the newest dialog
    QWidget *dialogAt(int index) const;  // 0 is the oldest
    bool isLoadingShown() const;
    QString loadingMessage() const;
    QWidget *loadingWidget() const;
    QWidget *currentToast() const;
    int queuedToastCount() const;  // waiting, not counting the one shown
    QWidget *toastLayer() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class DialogEntry;
    void syncGeometry();
    void updateVisibility();
    void raiseLayers();
    void closeEntry(DialogEntry *entry);
    // Gives the focus to the newest dialog: to its widget that had it last, or (with
    // `first`, or when there is none) to its first field.
    void focusTop(bool first = false);
    void onFocusChanged(QWidget *old, QWidget *now);
    bool insideTop(const QObject *object) const;
    void showLoadingNow(const QString &message);
    void hideLoadingNow();

    QPointer<QWidget> window_;
    std::vector<DialogEntry *> entries_;
    std::vector<QPointer<DialogEntry>> closing_;  // fading out, off the stack
    LoadingLayer *loading_ = nullptr;
    QPointer<ToastLayer> toasts_;
    quint64 nextId_ = 0;
    QPointer<QWidget> focusBeforeDialogs_;
    QPointer<QWidget> focusBeforeLoading_;
    // How the focus came to the widget that has it now (read by the focus trap).
    Qt::FocusReason lastFocusReason_ = Qt::OtherFocusReason;

    // Loading bookkeeping: raw show/dismiss and scopes.
    std::vector<std::pair<quint64, QString>> loadingScopes_;
    bool rawLoading_ = false;
    QString rawMessage_;
    quint64 loadingGeneration_ = 0;
    bool shownThisTurn_ = false;
};
