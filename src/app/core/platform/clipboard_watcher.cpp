#include "app/core/platform/clipboard_watcher.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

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

void QtClipboardWatcher::startWatching()
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        connection_ = connect(clipboard, &QClipboard::dataChanged, this, [this] { notifyChanged(); });
}

void QtClipboardWatcher::stopWatching()
{
    disconnect(connection_);
}
