/*
 * Stacks a title bar and two centred labels, with equal stretches above and below that keep the
 * labels mid-height. The constructor builds and styles them once, then retranslate() fills in the
 * text, and changeEvent() runs it again on a language change.
 */
#include "app/core/routes/simple_screen.h"

#include "app/core/global/application_info.h"
#include "app/shell/window/window_title_bar.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

SimpleScreen::SimpleScreen(QString path, QWidget *parent)
    : QWidget(parent), path_(std::move(path)), title_(new QLabel(this)), route_(new QLabel(this))
{
    // Makes Qt paint the palette's background here; a plain child widget would show its parent
    // through.
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window has no system frame: the bar moves and closes it until the screen exists.
    layout->addWidget(new WindowTitleBar({}, true, path_ == QStringLiteral("/writing"), true, this));
    layout->addStretch(1);
    for (QLabel *label : {title_, route_}) {
        label->setAlignment(Qt::AlignCenter);
        label->setTextFormat(Qt::PlainText);
        layout->addWidget(label);
    }
    layout->addStretch(1);
    title_->setObjectName(QStringLiteral("simpleScreenTitle"));
    route_->setObjectName(QStringLiteral("simpleScreenRoute"));
    QFont titleFont = title_->font();
    // pixelSize() is -1 for a font sized in points, so scale whichever unit is in use: 15 px
    // becomes 27, 10 pt becomes 18.
    if (titleFont.pixelSize() > 0)
        titleFont.setPixelSize(titleFont.pixelSize() * 9 / 5);
    else
        titleFont.setPointSizeF(titleFont.pointSizeF() * 1.8);
    titleFont.setBold(true);
    title_->setFont(titleFont);
    retranslate();
}

void SimpleScreen::retranslate()
{
    title_->setText(ApplicationInfo::productName());
    route_->setText(path_);
}

void SimpleScreen::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}
