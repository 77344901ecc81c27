/*
 * Builds the sound dialog: a switch for the key sounds, a help text and the white noise field, all
 * working on one AudioCubit. A flip of the switch goes to the cubit, and the cubit's state comes
 * back through a binding that sets the switch. The dialog itself only wraps this body with a title
 * and a size limit.
 */
#include "app/features/audio/widgets/sound_effect_dialog.h"

#include "app/core/state/binding.h"
#include "app/features/audio/bloc/audio_cubit.h"
#include "app/features/audio/widgets/white_noise_field.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/form/styled_switch_field.h"
#include "app/widgets/overlay/styled_dialog.h"

#include <QEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

SoundEffectBody::SoundEffectBody(AudioCubit *audio, QWidget *parent) : QWidget(parent), audio_(audio)
{
    setObjectName(QStringLiteral("soundEffectBody"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    StyledSwitchFieldOptions options;
    options.label = VeluLocalizations().keyboadSoundEffect();
    options.initialValue = audio_->state().isSoundEffectOn;
    options.width = 64;
    options.height = 28;
    options.onChanged = [this](bool on) {
        const SoundRefusal refusal = audio_->toggleSoundEffect(on);
        // Key sounds nobody would hear stay off.
        if (refusal != SoundRefusal::none) {
            // A refusal emits no state, so the binding below would not run; the switch has to be
            // set back by hand from the unchanged state.
            showSoundRefusal(refusal);
            keySounds_->control()->setOn(audio_->state().isSoundEffectOn, true);
        }
    };
    keySounds_ = new StyledSwitchField(QStringLiteral("soundEffect"), options, this);
    column->addWidget(keySounds_);

    help_ = new QLabel(this);
    help_->setObjectName(QStringLiteral("soundEffectHelp"));
    help_->setTextFormat(Qt::PlainText);
    help_->setWordWrap(true);
    QFont small = help_->font();
    small.setPixelSize(12);
    help_->setFont(small);
    column->addWidget(help_);

    whiteNoise_ = new WhiteNoiseField(audio_, this);
    column->addWidget(whiteNoise_, 1);

    // Must come after keySounds_ and help_ are created, since it writes to both; the help text is
    // set nowhere else.
    retranslate();
    bindState(audio_, this, [this](const AudioState &s) {
        // Also follows changes made outside this dialog. A switch that already matches is left
        // alone.
        if (keySounds_->control()->isOn() != s.isSoundEffectOn)
            keySounds_->control()->setOn(s.isSoundEffectOn, true);
    });
}

void SoundEffectBody::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    // Qt sends this event when a translator is installed or removed, so an open dialog changes its
    // texts in place.
    if (e->type() == QEvent::LanguageChange)
        retranslate();
}

void SoundEffectBody::retranslate()
{
    const VeluLocalizations l10n;
    keySounds_->label()->setText(l10n.keyboadSoundEffect());
    keySounds_->setTexts(l10n.on(), l10n.off());
    help_->setText(l10n.soundEffectHelp());
}

namespace {
StyledDialogOptions soundEffectOptions()
{
    StyledDialogOptions options;
    options.maxWidth = 520;
    options.maxHeight = 520;
    return options;
}
} // namespace

// The body is created without a parent and handed to StyledDialog. Bases are built before members,
// so child() can already be read for body_; the static cast relies on it returning that same body.
SoundEffectDialog::SoundEffectDialog(AudioCubit *audio, QWidget *parent)
    : StyledDialog(VeluLocalizations().soundEffect(), new SoundEffectBody(audio), soundEffectOptions(), parent),
      body_(static_cast<SoundEffectBody *>(child()))
{
    setObjectName(QStringLiteral("soundEffectDialog"));
}

QWidget *makeSoundEffectDialog(AudioCubit *audio)
{
    // Created without a parent, so its lifetime is up to whoever asked for it.
    return new SoundEffectDialog(audio);
}
