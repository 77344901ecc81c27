#include "app/core/platform/clipboard_watcher.h"

#include "app/core/platform/platform_os.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>

void ClipboardWatcher::start()
{
    if (starts_++ == 0)
        startWatching();
}

void ClipboardWatcher::stop()
{
    if (starts_ == 0)
        return;
    if (--starts_ == 0)
        stopWatching();
}

void ClipboardWatcher::notifyChanged()
{
    if (starts_ > 0)
        Q_EMIT changed();
}

std::optional<QString> QtClipboardWatcher::text() const
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    const QMimeData *data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

bool QtClipboardWatcher::isOwnContent() const
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard && clipboard->ownsClipboard();
}

namespace {

// How Qt on Windows names a registered clipboard format that is no MIME type.
QString windowsFormat(const char *name)
{
    return QStringLiteral("application/x-qt-windows-mime;value=\"%1\"").arg(QLatin1String(name));
}

bool hasAnyFormat(const QMimeData &data, const QStringList &formats)
{
    for (const QString &format : formats)
        if (data.hasFormat(format))
            return true;
    return false;
}

// A DWORD format whose value is 0 (little-endian, as Windows stores it).
bool isZeroWord(const QByteArray &bytes)
{
    return bytes.size() >= 4 && bytes.left(4) == QByteArray(4, '\0');
}

} // namespace

bool ClipboardWatcher::isMarkedSecret(const QMimeData &data, const PlatformOs &os)
{
    switch (os.kind()) {
    case PlatformOs::Kind::linux_: {
        const QString hint = QStringLiteral("x-kde-passwordManagerHint");
        return data.hasFormat(hint) && data.data(hint).trimmed() == "secret";
    }
    case PlatformOs::Kind::windows: {
        // Present at all: the copy is not for clipboard monitors.
        if (hasAnyFormat(data, {windowsFormat("ExcludeClipboardContentFromMonitorProcessing"),
                                QStringLiteral("ExcludeClipboardContentFromMonitorProcessing")}))
            return true;
        // A value of 0: the copy is kept out of the clipboard history.
        for (const QString &format : {windowsFormat("CanIncludeInClipboardHistory"),
                                      QStringLiteral("CanIncludeInClipboardHistory")})
            if (data.hasFormat(format) && isZeroWord(data.data(format)))
                return true;
        return false;
    }
    case PlatformOs::Kind::macos:
        // Qt shows a pasteboard type under its own name once a converter maps it, and
        // under the MIME name that Qt programs put it on the pasteboard as.
        return hasAnyFormat(data, {QStringLiteral("org.nspasteboard.ConcealedType"),
                                   QStringLiteral("application/x-nspasteboard-concealed-type")});
    case PlatformOs::Kind::other:
        return false;
    }
    return false;
}

bool QtClipboardWatcher::isSecret() const
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    const QMimeData *data = clipboard ? clipboard->mimeData() : nullptr;
    return data && isMarkedSecret(*data, PlatformOs::current());
}

void QtClipboardWatcher::startWatching()
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        connection_ = connect(clipboard, &QClipboard::dataChanged, this, [this] { notifyChanged(); });
}

void QtClipboardWatcher::stopWatching()
{
    disconnect(connection_);
}
