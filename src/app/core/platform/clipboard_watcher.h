#pragma once

#include <QObject>
#include <QString>
#include <optional>

class PlatformOs;
class QMimeData;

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
    // Whether the program that put the present content there marked it as secret (a
    // password manager's copy): such content is never taken into the program.
    virtual bool isSecret() const = 0;

    // Whether `data` carries the mark of secret content of `os`: "x-kde-passwordManagerHint"
    // = "secret" on Linux; on Windows the registered formats that keep a copy out of
    // clipboard monitors and the clipboard history, which Qt names
    // application/x-qt-windows-mime;value="<format>"; on macOS the concealed pasteboard
    // type of nspasteboard.org.
    static bool isMarkedSecret(const QMimeData &data, const PlatformOs &os);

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
    bool isSecret() const override;

protected:
    void startWatching() override;
    void stopWatching() override;

private:
    QMetaObject::Connection connection_;
};
