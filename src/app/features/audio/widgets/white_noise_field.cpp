/*
 * Shows the white noises as chips under an on/off switch, and plays or downloads the one picked.
 * AudioCubit holds the truth: clicks call it, and the switch and the selected chip are set again
 * from its state. init() finds out which files are present while a loading indicator replaces the
 * chips; it runs at construction, when the chosen noise changes and after a download. A chip with
 * its file plays at once, while one without goes through a confirmation to load(), which
 * downloads, plays and lists again. Both coroutines may outlast the widget, so they check a
 * QPointer before touching it after a wait.
 */
#include "app/features/audio/widgets/white_noise_field.h"

#include "app/core/global/global.h"
#include "app/core/platform/platform_os.h"
#include "app/core/state/async.h"
#include "app/core/state/binding.h"
#include "app/core/theme/theme_application.h"
#include "app/features/audio/bloc/audio_cubit.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/glyph.h"
#include "app/widgets/form/styled_switch_field.h"
#include "app/widgets/overlay/confirm_dialog.h"
#include "app/widgets/overlay/motion.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "app/widgets/overlay/styled_loading.h"
#include "app/widgets/overlay/styled_toast.h"
#include "app/widgets/placeholder/loading_indicator.h"
#include "core/platform/delay.h"
#include "core/platform/platform_services.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <chrono>

namespace {

constexpr int chipGlyph = 12;
// Beyond this a label is cut with an ellipsis; every name of the catalogue fits whole in
// both languages ("Pure whitenoise" and "Thunderstorm" are the widest).
constexpr int chipLabelWidth = 120;
constexpr int chipPadding = 10;
constexpr int chipHeight = 28;
constexpr int chipGap = 12;

QFont chipFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(12);
    return font;
}

// The chips in rows, 12 apart both ways, wrapping at the field's width.
class ChipFlow final : public QLayout {
public:
    explicit ChipFlow(QWidget *parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    // A layout owns its items, so they are deleted here; takeAt(0) gives null once the list is
    // empty and ends the loop. The chips themselves are children of the chip area and are not
    // deleted by this.
    ~ChipFlow() override
    {
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }
    void addItem(QLayoutItem *item) override { items_.append(item); }
    int count() const override { return int(items_.size()); }
    // value() gives null for an index out of range, which is how QLayout expects the end of the
    // items to be reported.
    QLayoutItem *itemAt(int i) const override { return items_.value(i); }
    QLayoutItem *takeAt(int i) override { return i >= 0 && i < items_.size() ? items_.takeAt(i) : nullptr; }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override
    {
        // The largest minimum among the items, not their sum, because rows can wrap down to one
        // chip each. The real height comes from heightForWidth.
        QSize size;
        for (const QLayoutItem *item : items_)
            size = size.expandedTo(item->minimumSize());
        return size;
    }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }

private:
    // One pass serves both measuring and placing, so the height asked for and the rows drawn
    // cannot disagree. With place false no item is moved and only the height is returned; an empty
    // layout gives 0.
    int arrange(const QRect &rect, bool place) const
    {
        int x = rect.x();
        int y = rect.y();
        int rowHeight = 0;
        for (QLayoutItem *item : items_) {
            const QSize hint = item->sizeHint();
            // QRect::right() is the last column inside, hence the + 1. The first chip of a row
            // never wraps, even when it is too wide. In a width of 200, chips of 90 and 100 give x
            // = 102 and 102 + 100 = 202, so the second moves to y = 28 + 12 = 40 and the height is
            // 68; a second chip of 98 would end at exactly 200 and stay.
            if (x > rect.x() && x + hint.width() > rect.right() + 1) {
                x = rect.x();
                y += rowHeight + chipGap;
                rowHeight = 0;
            }
            if (place)
                item->setGeometry(QRect(QPoint(x, y), hint));
            x += hint.width() + chipGap;
            rowHeight = std::max(rowHeight, hint.height());
        }
        return y + rowHeight - rect.y();
    }

    QList<QLayoutItem *> items_;
};

// The storage the downloads go to can be written (the system asks nothing more here).
bool storageGranted()
{
    // The name is a dummy: only the folder part of the path is used. mkpath also succeeds when the
    // folder exists, so this creates it the first time and then tests whether it can be written.
    const QString folder = QFileInfo(AudioCubit::whiteNoisePath(QStringLiteral("x"))).absolutePath();
    return QDir().mkpath(folder) && QFileInfo(folder).isWritable();
}

} // namespace

void showSoundRefusal(SoundRefusal refusal)
{
    // The value none shows nothing, so callers can pass on the result of a play request without
    // testing it.
    const VeluLocalizations l10n;
    switch (refusal) {
    case SoundRefusal::notDownloaded:
        StyledToast::info(l10n.whiteNoiseNotDownloaded());
        break;
    case SoundRefusal::noOutput:
        StyledToast::fail(l10n.soundCannotPlay());
        break;
    case SoundRefusal::none:
        break;
    }
}

// --- chip ----------------------------------------------------------------------------

WhiteNoiseChip::WhiteNoiseChip(QString name, QWidget *parent) : QAbstractButton(parent), name_(std::move(name))
{
    setObjectName(QStringLiteral("whiteNoiseChip_") + name_);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void WhiteNoiseChip::setAvailable(bool available)
{
    // Decides both the glyph that is painted and what a click does: play, or offer the download.
    available_ = available;
    update();
}

void WhiteNoiseChip::setSelected(bool selected)
{
    selected_ = selected;
    update();
}

QSize WhiteNoiseChip::sizeHint() const
{
    const QFontMetrics metrics(chipFont(font()));
    // Measured with the same font that paintEvent draws with. A text 60 wide gives 20 + 12 + 6 +
    // 61 = 99 by 28; the widest chip is 158, where the label reaches its limit of 120.
    const int label = std::min(chipLabelWidth, metrics.horizontalAdvance(text()) + 1);
    return {chipPadding * 2 + chipGlyph + 6 + label, chipHeight};
}

void WhiteNoiseChip::paintEvent(QPaintEvent *)
{
    const ThemeTokens &tokens = currentTokens();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Moved in by half a pixel so that the outline, 1 wide, lies on whole pixels and inside the
    // widget. A chip 28 high has a box of 27 and a radius of 13.5, which makes the ends round.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, box.height() / 2, box.height() / 2);
    p.fillPath(path, selected_ ? tokens.accentFill : tokens.chipBackground);
    // Keyboard focus gets the same outline as the mouse. A selected chip shows neither, as its
    // fill already sets it apart.
    if (!selected_ && (underMouse() || hasFocus())) {
        p.setPen(QPen(tokens.accent, 1));
        p.drawPath(path);
    }
    const QColor ink = selected_ ? tokens.onAccent : tokens.textColor;
    const QString glyph = available_ ? QStringLiteral("sound") : QStringLiteral("download");
    const int top = (height() - chipGlyph) / 2;
    p.drawPixmap(chipPadding, top, glyphPixmap(glyph, ink, chipGlyph, devicePixelRatioF()));
    p.setFont(chipFont(font()));
    p.setPen(ink);
    // Takes away the same padding, glyph and gap that sizeHint adds, so at its preferred size a
    // label within the limit is not cut.
    const QRect label(chipPadding + chipGlyph + 6, 0, width() - chipPadding * 2 - chipGlyph - 6, height());
    p.drawText(label, Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(text(), Qt::ElideRight, std::min(chipLabelWidth, label.width())));
}

// --- field ---------------------------------------------------------------------------

WhiteNoiseField::WhiteNoiseField(AudioCubit *audio, QWidget *parent) : QWidget(parent), audio_(audio)
{
    setObjectName(QStringLiteral("whiteNoiseField"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(12);

    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("whiteNoiseTitle"));
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    column->addWidget(title_);

    const ThemeTokens &tokens = currentTokens();
    toggle_ = new SwitchControl(64, 28, 8, tokens.accent, tokens.neutralGrey, this);
    toggle_->setObjectName(QStringLiteral("whiteNoiseSwitch"));
    QFont small = toggle_->font();
    small.setPixelSize(12);
    toggle_->setFont(small);
    column->addWidget(toggle_, 0, Qt::AlignLeft);
    connect(toggle_, &SwitchControl::toggledByUser, this, [this](bool on) {
        // Without an argument the cubit plays the noise named in its state. A refusal emits no
        // state and so would not reach the bindings, which is why the switch is set from the state
        // right here.
        if (on)
            showSoundRefusal(audio_->playWhiteNoise());
        else
            audio_->stop();
        // A white noise without its file plays nothing: the switch goes back.
        renderStatus(audio_->state());
    });

    help_ = new QLabel(this);
    help_->setObjectName(QStringLiteral("whiteNoiseHelp"));
    help_->setWordWrap(true);
    help_->setTextFormat(Qt::PlainText);
    help_->setFont(small);
    column->addWidget(help_);

    loading_ = new LoadingIndicator(this);
    loading_->setObjectName(QStringLiteral("whiteNoiseLoading"));
    column->addWidget(loading_, 0, Qt::AlignHCenter);

    chipArea_ = new QWidget(this);
    chipArea_->setObjectName(QStringLiteral("whiteNoiseChips"));
    auto *flow = new ChipFlow(chipArea_);
    // Catalogue order is display order. The chips belong to chipArea_; chips_ only keeps pointers
    // for looking them up.
    for (const WhiteNoise &noise : AudioCubit::catalogue()) {
        auto *chip = new WhiteNoiseChip(noise.name, chipArea_);
        connect(chip, &QAbstractButton::clicked, this, [this, chip] { onChip(chip); });
        flow->addWidget(chip);
        chips_.append(chip);
    }
    column->addWidget(chipArea_);
    column->addStretch(1);

    // Runs after the loop because it also gives the chips their labels, and these decide how wide
    // each chip is.
    retranslate();
    bindState(audio_, this, [this](const AudioState &s) { renderStatus(s); },
              [](const AudioState &a, const AudioState &b) { return a.status != b.status; });
    bindState(audio_, this, [this](const AudioState &s) { renderChoice(s); });
    // A new choice lists the files again. Replaying the current noise changes only the status, so
    // it does not come through here.
    listenState(audio_, this, [this](const AudioState &) { launch(init(), QStringLiteral("listing white noises failed")); },
                [](const AudioState &a, const AudioState &b) { return a.whiteNoise != b.whiteNoise; });
    launch(init(), QStringLiteral("listing white noises failed"));
}

WhiteNoiseChip *WhiteNoiseField::chip(const QString &name) const
{
    for (WhiteNoiseChip *c : chips_)
        if (c->name() == name)
            return c;
    return nullptr;
}

void WhiteNoiseField::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::LanguageChange)
        retranslate();
}

void WhiteNoiseField::retranslate()
{
    const VeluLocalizations l10n;
    title_->setText(l10n.whiteNoise());
    toggle_->setTexts(l10n.on(), l10n.off());
    help_->setText(l10n.soundEffectHelp());
    for (WhiteNoiseChip *c : chips_) {
        // The chip stores only the name, so its label is looked up in the catalogue and asked for
        // in the present language.
        for (const WhiteNoise &noise : AudioCubit::catalogue())
            if (noise.name == c->name())
                c->setText((l10n.*noise.label)());
        c->updateGeometry();
    }
}

void WhiteNoiseField::renderStatus(const AudioState &state)
{
    const bool on = state.status == AudioStatus::playing;
    if (toggle_->isOn() != on)
        toggle_->setOn(on, true);
}

void WhiteNoiseField::renderChoice(const AudioState &state)
{
    for (WhiteNoiseChip *c : chips_)
        c->setSelected(c->name() == state.whiteNoise);
}

QCoro::Task<void> WhiteNoiseField::init()
{
    QPointer<WhiteNoiseField> self(this);
    // Each call takes the next number, which lets a later call replace one still waiting. If a
    // second starts 100 ms after the first, the first wakes at 300 ms, finds 2 instead of its own
    // 1 and stops; the second shows the chips at 400 ms.
    const quint64 run = ++initRun_;
    initializing_ = true;
    loading_->show();
    chipArea_->hide();
    // Asks the disk for every chip, so files added or removed since the last listing are noticed.
    for (WhiteNoiseChip *c : chips_)
        c->setAvailable(audio_->checkWhiteNoise(c->name()));
    const std::chrono::milliseconds settle(300);
    co_await PlatformServices::delay().wait(settle);
    // The pointer is tested first, because initRun_ is a member and cannot be read once the field
    // is gone.
    if (!self || run != initRun_)
        co_return;
    initializing_ = false;
    loading_->hide();
    chipArea_->show();
    auto *fade = new QGraphicsOpacityEffect(chipArea_);
    chipArea_->setGraphicsEffect(fade);
    // Removing the effect at the end also deletes it, and the chips are then painted directly
    // again. The guarded pointer covers a chip area destroyed before the fade is over.
    Motion::animate(fade, "opacity", 0.0, 1.0, 500, QEasingCurve::OutCubic, [area = QPointer<QWidget>(chipArea_)] {
        if (area)
            area->setGraphicsEffect(nullptr);
    });
}

void WhiteNoiseField::onChip(WhiteNoiseChip *chip)
{
    // The flag dates from the last listing. If the file has gone since, the cubit checks again and
    // the refusal is shown as a toast.
    if (chip->isAvailable()) {
        showSoundRefusal(audio_->playWhiteNoise(chip->name()));
        return;
    }
    QPointer<WhiteNoiseField> self(this);
    // The name is copied and the field guarded, because the answer may come after this widget and
    // its chips are gone.
    const QString name = chip->name();
    StyledDialog::show(new ConfirmDialog(VeluLocalizations().whiteNoiseDownloadConfirm(), [self, name] {
        if (self)
            launch(self->load(name), QStringLiteral("downloading a white noise failed"));
    }));
}

QCoro::Task<void> WhiteNoiseField::load(QString name)
{
    QPointer<WhiteNoiseField> self(this);
    // A local copy, since the member could not be read after a wait if the field had been
    // destroyed.
    AudioCubit *audio = audio_;
    const VeluLocalizations l10n;
    // Both refusals come before the loading scope opens, so these early returns have nothing to
    // release.
    if (!Global::isOnline) {
        StyledToast::info(l10n.deviceOffline());
        co_return;
    }
    if (!PlatformOs::current().isMacOS() && !storageGranted()) {
        StyledToast::info(l10n.storagePermission());
        co_return;
    }
    LoadingScope loading(l10n.downloading() + QStringLiteral("..."));
    bool loaded = false;
    try {
        auto task = audio->loadWhiteNoise(name);
        loaded = co_await std::move(task);
    } catch (...) {
        // Released by hand ahead of the toast here, and likewise on the other ways out that follow
        // the download.
        loading.release();
        StyledToast::info(l10n.downloadError());
        co_return;
    }
    if (!loaded) {
        loading.release();
        StyledToast::fail(l10n.downloadError());
        co_return;
    }
    // After a successful download the loading scope stays open for two more seconds, and playback
    // starts only after that.
    const std::chrono::milliseconds pause(2000);
    co_await PlatformServices::delay().wait(pause);
    loading.release();
    // The dialog may have been closed meanwhile: the file is in place, nothing more to show.
    if (!self)
        co_return;
    StyledToast::success(l10n.downloadSuccess());
    showSoundRefusal(audio->playWhiteNoise(name));
    // Needed besides the listener on the chosen noise: if the downloaded noise was already the
    // current one, or playing was refused, the name does not change and the chip would keep its
    // download glyph. When the listener does start a listing as well, the run number drops the
    // earlier one.
    launch(init(), QStringLiteral("listing white noises failed"));
}
