#pragma once

#include "app/widgets/overlay/dialog_surface.h"

#include <QPointer>
#include <QString>

class CircularSpinner;
class OverlayHost;
class QLabel;

// The body of the loading overlay: a small rounded box with a spinner and, 20 px
// below it, the message (`loadingText` when the message is empty). The static
// operations reach the installed overlay host; prefer LoadingScope, which always
// dismisses.
class StyledLoading : public DialogSurface {
    Q_OBJECT

public:
    explicit StyledLoading(QString message = {}, QWidget *parent = nullptr);

    void setMessage(QString message);
    QString message() const { return message_; }
    // The text shown: the message, or `loadingText` when it is empty.
    QString shownText() const;

    static void show(const QString &msg = {});
    static void dismiss();

protected:
    void changeEvent(QEvent *) override;

private:
    void retranslate() override;
    void applyColors();
    QString message_;
    CircularSpinner *spinner_;
    QLabel *label_;
};

// Shows the loading overlay for one scope: every exit path, a throw included,
// dismisses it (the overlay ignores clicks, so a path that forgot would block the
// window). Overlapping scopes keep one overlay until the last one ends.
class LoadingScope {
public:
    explicit LoadingScope(const QString &msg = {});
    LoadingScope(const LoadingScope &) = delete;
    LoadingScope &operator=(const LoadingScope &) = delete;
    ~LoadingScope();
    // Ends the scope early; later calls do nothing.
    void release();

private:
    quint64 scope_ = 0;
    QPointer<OverlayHost> host_;
};
