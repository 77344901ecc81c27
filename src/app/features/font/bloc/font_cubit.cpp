/*
 * Turns font keys into file paths and host addresses, and brings the files behind them into the
 * font registry. Paths come from the table's entries, so an unknown key ends as an empty path or a
 * false result. loadFont() is the common last step: it fetches a missing file where it can, then
 * reads and registers it, and importFont() ends in it after saving the picked file under the
 * custom key. Failures differ by route: loadFont() logs them and returns false, while importFont()
 * lets its own exceptions reach the caller.
 */
#include "app/features/font/bloc/font_cubit.h"

#include "app/core/global/global.h"
#include "core/platform/file_dialogs.h"
#include "app/core/platform/platform_layers.h"
#include "app/core/theme/font_registry.h"
#include "app/features/font/font_table.h"
#include "app/l10n/velu_localizations.h"
#include "core/utils/build_config.h"
#include "core/utils/errors.h"
#include "core/utils/logger.h"
#include "core/utils/regular_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
QString hostAddress(const QString &key, const char *suffix)
{
    QString base = BuildConfig::current().fontBaseUrl;
    // Trailing slashes are dropped so that the "/fonts/" added below does not double them.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/fonts/") + key + QLatin1String(suffix);
}
} // namespace

FontCubit::FontCubit(std::shared_ptr<Download> downloadUseCase, QObject *parent)
    : Cubit(FontInitial{}, parent), downloadUseCase_(std::move(downloadUseCase))
{
}

QString FontCubit::folder()
{
    return Global::dataPath + QStringLiteral("/fonts/");
}

QString FontCubit::filePath(const QString &key)
{
    const FontEntry *entry = FontTable::find(key);
    // The path is built from the entry's own key, not from the argument; a key missing from the
    // table gives an empty string.
    return entry ? folder() + entry->key + QStringLiteral("-Regular.ttf") : QString();
}

QString FontCubit::fileUrl(const QString &key)
{
    return hostAddress(key, "-Regular.ttf");
}

QString FontCubit::previewUrl(const QString &key)
{
    return hostAddress(key, "-Regular.png");
}

QCoro::Task<bool> FontCubit::loadFont(QString key)
{
    const FontEntry *entry = FontTable::find(key);
    if (!entry)
        co_return false;
    const bool downloadable = !entry->isLocal;
    const QString path = filePath(key);
    try {
        // A file already on disk is used without any download. A local font, or a cubit made
        // without a download use case, goes straight on to the check below.
        if (!QFileInfo(path).isFile() && downloadable && downloadUseCase_) {
            const DownloadParams params{.url = fileUrl(key), .savePath = path};
            co_await downloadUseCase_->call(params);
        }
        // Covers a local font whose file was never put there as well as a download that left no
        // file.
        if (!QFileInfo::exists(path))
            co_return false;
        const QByteArray bytes = readRegularFile(path, regularFileCap());
        if (FontRegistry::registerFont(key, bytes))
            co_return true;
        Logger::info(QStringLiteral("The font file %1 holds no usable font").arg(path));
        // With the bad file gone, checkFont() reports the font as missing and the next loadFont()
        // downloads it again. A local font's file has no download to replace it, so it stays.
        if (downloadable)
            QFile::remove(path);
        co_return false;
    } catch (...) {
        Logger::error(QStringLiteral("loading the font %1").arg(key), std::current_exception());
        co_return false;
    }
}

bool FontCubit::checkFont(const QString &key) const
{
    if (key.isEmpty())
        return true;
    // An unknown key yields an empty path and so counts as not usable.
    const QString path = filePath(key);
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QCoro::Task<std::optional<bool>> FontCubit::importFont()
{
    const std::shared_ptr<FileDialogs> picker = PlatformLayers::get().fileDialogs;
    const QStringList extensions{QStringLiteral("ttf")};
    const QString group = VeluLocalizations().fontFamily();
    const std::optional<QString> picked = co_await picker->pickFile(group, extensions);
    // An empty optional means the user cancelled, which callers keep apart from false, a file
    // without a font.
    if (!picked)
        co_return std::nullopt;
    const QString dir = folder();
    if (!QDir().mkpath(dir))
        throw StoreError(QStringLiteral("Cannot create the fonts folder (%1)").arg(dir));
    const QByteArray bytes = readRegularFile(*picked, regularFileCap());
    // A file that holds no font never replaces the custom font chosen before.
    if (!FontRegistry::holdsFont(bytes)) {
        Logger::info(QStringLiteral("The picked file %1 holds no usable font").arg(*picked));
        co_return false;
    }
    // Written whole or not at all: a failed save keeps the earlier custom font.
    QSaveFile target(filePath(FontTable::customKey));
    // The short-circuit order matters: commit() runs only after a complete write, and without it
    // QSaveFile drops its temporary file and leaves the target as it was.
    if (!target.open(QIODevice::WriteOnly) || target.write(bytes) != bytes.size() || !target.commit())
        throw StoreError(QStringLiteral("Cannot save the custom font: %1").arg(target.errorString()));
    // The file now exists under the custom key, so this reads it back and registers it without a
    // download.
    const bool loaded = co_await loadFont(FontTable::customKey);
    co_return loaded;
}
