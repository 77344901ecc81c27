#pragma once

#include <QAbstractButton>
#include <QCoroTask>
#include <QList>
#include <QWidget>

enum class SoundRefusal;

class AudioCubit;
class LoadingIndicator;
class QLabel;
class SwitchControl;
struct AudioState;

// One white noise of the catalogue as a chip: a glyph (played or still to download)
// and its label; the current one is filled with the accent.
class WhiteNoiseChip final : public QAbstractButton {
    Q_OBJECT

public:
    WhiteNoiseChip(QString name, QWidget *parent = nullptr);

    const QString &name() const { return name_; }
    bool isAvailable() const { return available_; }
    bool isSelected() const { return selected_; }
    void setAvailable(bool available);
    void setSelected(bool selected);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString name_;
    bool available_ = false;
    bool selected_ = false;
};

// The white-noise part of the sound dialog: the on/off switch, a word of caution and
// the catalogue as chips. A chip plays its white noise, or offers to download it.
class WhiteNoiseField final : public QWidget {
    Q_OBJECT

public:
    explicit WhiteNoiseField(AudioCubit *audio, QWidget *parent = nullptr);

    SwitchControl *toggle() const { return toggle_; }
    QList<WhiteNoiseChip *> chips() const { return chips_; }
    WhiteNoiseChip *chip(const QString &name) const;
    // Whether the catalogue is being checked (the spinner shows meanwhile).
    bool isInitializing() const { return initializing_; }

protected:
    void changeEvent(QEvent *) override;

private:
    void retranslate();
    void renderStatus(const AudioState &state);
    void renderChoice(const AudioState &state);
    // Checks which files are present, then shows the chips.
    QCoro::Task<void> init();
    QCoro::Task<void> load(QString name);
    void onChip(WhiteNoiseChip *chip);

    AudioCubit *audio_;
    QLabel *title_;
    SwitchControl *toggle_;
    QLabel *help_;
    LoadingIndicator *loading_;
    QWidget *chipArea_;
    QList<WhiteNoiseChip *> chips_;
    bool initializing_ = false;
    quint64 initRun_ = 0;
};

// Tells the author why a sound switched on does not play (nothing for none).
void showSoundRefusal(SoundRefusal refusal);
