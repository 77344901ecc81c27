#pragma once

#include <QObject>
#include <QString>
#include <optional>

// Tells its listeners when the system clipboard's content changes. Watching is
// counted: every start() needs its stop(), so a screen going away after the next one
// started (a route change during the fade) does not end the newer one's watch.
class ClipboardWatcher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ClipboardWatcher() override = default;

    void start();
    void stop();
    bool isWatching() const { return starts_ > 0; }

    // The clipboard's text now; none when it holds no text.
    virtual std::optional<QString> text() const = 0;
    // Whether this program put the clipboard's present content there (a copy in one of
    // its own text fields).
    virtual bool isOwnContent() const = 0;

Q_SIGNALS:
    // Sent only while watching.
    void changed();

protected:
    virtual void startWatching() = 0;
    virtual void stopWatching() = 0;
    // Implementations call this on every change of the clipboard.
    void notifyChanged();

private:
    int starts_ = 0;
};

// The application clipboard of Qt (QClipboard::dataChanged).
class QtClipboardWatcher final : public ClipboardWatcher {
    Q_OBJECT
public:
    using ClipboardWatcher::ClipboardWatcher;

    std::optional<QString> text() const override;
    bool isOwnContent() const override;

protected:
    void startWatching() override;
    void stopWatching() override;

private:
    QMetaObject::Connection connection_;
};
