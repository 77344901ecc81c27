#pragma once

// Fonts in a temporary data folder: a font host that serves what the test puts on it
// (a download of anything else leaves no file, like the real one), and real font files
// from the installed DejaVu fonts (free licence) as the fonts to download or import.

#include "app/core/global/global.h"
#include "app/core/theme/font_registry.h"
#include "app/features/font/bloc/font_cubit.h"
#include "app/core/platform/platform_layers.h"
#include "fakes/fake_file_dialogs.h"
#include "support/ui/ui_fixture.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QTemporaryDir>

class FakeFontHost final : public UseCase<DynamicValue, DownloadParams> {
public:
    QHash<QString, QByteArray> files;  // by address
    QList<DownloadParams> calls;

    QCoro::Task<DataResponse<DynamicValue>> call(DownloadParams params) override
    {
        calls.append(params);
        const auto it = files.constFind(params.url);
        if (it != files.cend()) {
            QDir().mkpath(QFileInfo(params.savePath).absolutePath());
            QSaveFile file(params.savePath);
            if (file.open(QIODevice::WriteOnly) && file.write(*it) == it->size())
                file.commit();
        }
        // The download use case reports success also when nothing arrived.
        co_return DataResponse<DynamicValue>{true, nullptr, {}};
    }
};

class FontFixture : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        ASSERT_TRUE(data.isValid());
        Global::dataPath = data.path();
        FontRegistry::reset();
        fonts = std::make_shared<FontCubit>(host);
        PlatformLayers layers = PlatformLayers::get();
        layers.fileDialogs = filePicker;
        PlatformLayers::install(layers);
    }
    void TearDown() override
    {
        FontRegistry::reset();
        fonts.reset();
        UiFixture::TearDown();
    }

    // An installed font file (fonts-dejavu-core).
    static QByteArray fixtureFont(const QString &file)
    {
        QFile font(QStringLiteral("/usr/share/fonts/truetype/dejavu/") + file);
        if (!font.open(QIODevice::ReadOnly))
            ADD_FAILURE() << "the test font " << file.toStdString() << " is missing (fonts-dejavu-core)";
        return font.readAll();
    }
    static QByteArray serif() { return fixtureFont(QStringLiteral("DejaVuSerif.ttf")); }
    static QByteArray mono() { return fixtureFont(QStringLiteral("DejaVuSansMono.ttf")); }

    QString fontFile(const QString &key) const { return data.path() + QStringLiteral("/fonts/") + key + QStringLiteral("-Regular.ttf"); }
    void putFontFile(const QString &key, const QByteArray &bytes) const { writeFile(fontFile(key), bytes); }
    // A file outside the data folder, as a file dialog would pick it.
    QString outsideFile(const QString &name, const QByteArray &bytes) const
    {
        const QString path = elsewhere.filePath(name);
        writeFile(path, bytes);
        return path;
    }
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir data;
    QTemporaryDir elsewhere;
    std::shared_ptr<FakeFontHost> host = std::make_shared<FakeFontHost>();
    std::shared_ptr<FontCubit> fonts;
    std::shared_ptr<FakeFileDialogs> filePicker = std::make_shared<FakeFileDialogs>();
};
