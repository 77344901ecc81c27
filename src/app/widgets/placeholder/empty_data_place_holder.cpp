/*
 * Centres a picture above a translated message and fades both in the first time the widget is
 * shown. The constructor fills in text and colours once; after that a language change runs
 * `retranslate` again, and a palette or style change runs `applyColors`.
 */
#include "app/widgets/placeholder/empty_data_place_holder.h"

#include "app/core/localization/language_change.h"
#include "app/core/theme/theme_application.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/overlay/motion.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QVBoxLayout>

EmptyDataPlaceHolder::EmptyDataPlaceHolder(QWidget *parent)
    : QWidget(parent), picture_(new QLabel(this)), message_(new QLabel(this))
{
    onLanguageChange(this, [this] { retranslate(); });
    setObjectName(QStringLiteral("emptyDataPlaceHolder"));
    picture_->setObjectName(QStringLiteral("emptyDataPicture"));
    message_->setObjectName(QStringLiteral("emptyDataMessage"));
    message_->setTextFormat(Qt::PlainText);
    message_->setAlignment(Qt::AlignCenter);
    picture_->setAlignment(Qt::AlignCenter);
    const QPixmap source(pictureAsset());
    // A picture that fails to load leaves its label empty, and the message still shows.
    if (!source.isNull()) {
        const qreal dpr = devicePixelRatioF();
        // Scaled in device pixels: at a ratio of 2 the picture is 500 px wide, and setting the
        // ratio on it makes it take 250 logical ones, sharp on a dense screen.
        QPixmap scaled = source.scaledToWidth(qRound(250 * dpr), Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(dpr);
        picture_->setPixmap(scaled);
    }
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    layout->addStretch(1);
    layout->addWidget(picture_, 0, Qt::AlignHCenter);
    layout->addWidget(message_, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    applyColors();
    retranslate();
}

QString EmptyDataPlaceHolder::pictureAsset()
{
    return QStringLiteral(":/assets/imgs/ginger-cat-search.png");
}

void EmptyDataPlaceHolder::retranslate()
{
    message_->setText(VeluLocalizations().emptyData());
}

void EmptyDataPlaceHolder::applyColors()
{
    const ThemeTokens &t = currentTokens();
    // The palette is set on the label, not on this widget, so the resulting PaletteChange does not
    // come back to `changeEvent` here and loop.
    QPalette pal = message_->palette();
    pal.setColor(QPalette::WindowText, t.emptyDataText);
    message_->setPalette(pal);
    message_->setFont(t.text.bodyLarge.toFont(font(), defaultFontFamilies()));
}

void EmptyDataPlaceHolder::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) applyColors();
    QWidget::changeEvent(event);
}

void EmptyDataPlaceHolder::showEvent(QShowEvent *)
{
    if (faded_) return;
    // Marked before the duration check, so a first showing with animations off uses up the fade
    // too.
    faded_ = true;
    if (Motion::duration(500) <= 0) return;
    auto *effect = new QGraphicsOpacityEffect(this);
    // Transparent before the effect is installed, so the content does not flash at full strength
    // first.
    effect->setOpacity(0);
    setGraphicsEffect(effect);
    QPointer<EmptyDataPlaceHolder> self(this);
    Motion::animate(effect, "opacity", 0.0, 1.0, 500, QEasingCurve::OutCubic, [self] {
        // Runs when the fade ends, perhaps after the widget is gone, hence the guard. Clearing the
        // effect deletes it, and the widget paints directly again.
        if (self) self->setGraphicsEffect(nullptr);
    });
}
