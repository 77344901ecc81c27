#pragma once

#include "app/core/global/global.h"
#include "app/features/audio/bloc/audio_cubit.h"
#include "core/utils/build_config.h"
#include "fakes/ui/fake_audio_backend.h"
#include "fakes/ui/scripted_use_case.h"
#include "support/ui/ui_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// An AudioCubit on a fake audio layer and a scripted download, with a data folder of
// its own and the sound host at "http://sounds.test".
class AudioFixture : public UiFixture {
protected:
    using Download = ScriptedUseCase<DynamicValue, DownloadParams>;

    void SetUp() override
    {
        UiFixture::SetUp();
        ASSERT_TRUE(dataDir.isValid());
        Global::dataPath = dataDir.path();
        soundHost = BuildConfig::current().soundBaseUrl;
        BuildConfig::current().soundBaseUrl = QStringLiteral("http://sounds.test/");
        audio = std::make_shared<AudioCubit>(download, backend);
    }
    void TearDown() override
    {
        audio.reset();
        BuildConfig::current().soundBaseUrl = soundHost;
        UiFixture::TearDown();
    }

    // Puts a white noise's file into the data folder.
    void putWhiteNoise(const QString &name)
    {
        const QString path = AudioCubit::whiteNoisePath(name);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("sound");
    }
    // The download writes the file it was asked for (as the real one does once complete).
    void downloadsWrite()
    {
        download->answerWith([this](const DownloadParams &params) {
            QDir().mkpath(QFileInfo(params.savePath).absolutePath());
            QFile file(params.savePath);
            file.open(QIODevice::WriteOnly);
            file.write("sound");
            return DataResponse<DynamicValue>::ok(DynamicValue());
        });
    }

    QTemporaryDir dataDir;
    QString soundHost;
    std::shared_ptr<Download> download = std::make_shared<Download>(DataResponse<DynamicValue>::ok(DynamicValue()));
    std::shared_ptr<FakeAudioBackend> backend = std::make_shared<FakeAudioBackend>();
    std::shared_ptr<AudioCubit> audio;
};
