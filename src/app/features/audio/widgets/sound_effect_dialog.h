#pragma once

#include "app/widgets/overlay/styled_dialog.h"

#include <QWidget>

class AudioCubit;
class QLabel;
class StyledSwitchField;
class WhiteNoiseField;

// The body of the sound dialog: the key-sound switch, a word of caution, and the
// white noises.
class SoundEffectBody final : public QWidget {
    Q_OBJECT

public:
    explicit SoundEffectBody(AudioCubit *audio, QWidget *parent = nullptr);

    StyledSwitchField *keySounds() const { return keySounds_; }
    WhiteNoiseField *whiteNoise() const { return whiteNoise_; }

protected:
    void changeEvent(QEvent *) override;

private:
    void retranslate();

    AudioCubit *audio_;
    StyledSwitchField *keySounds_;
    QLabel *help_;
    WhiteNoiseField *whiteNoise_;
};

// The sound dialog, 520 wide, to show with StyledDialog::show over the dark mask.
class SoundEffectDialog final : public StyledDialog {
    Q_OBJECT

public:
    explicit SoundEffectDialog(AudioCubit *audio, QWidget *parent = nullptr);

    SoundEffectBody *body() const { return body_; }

private:
    SoundEffectBody *body_;
};

// A new SoundEffectDialog.
QWidget *makeSoundEffectDialog(AudioCubit *audio);
