/*
 * Lays out a bare screen: a title bar on top, then two centred labels between equal stretches. The
 * constructor chooses from the path whether the bar gets a back button. retranslate() sets the
 * texts, once at the end of construction and again from the language-change callback.
 */
#include "support/ui/simple_screen.h"

#include "app/core/localization/language_change.h"
#include "app/core/di/injector.h"
#include "app/core/di/ui_factories.h"
#include "app/core/global/application_info.h"
#include "app/core/routes/route_table.h"
#include "app/core/routes/router_delegates.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/glyph.h"
#include "app/widgets/button/hover_icon_button.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace {
void backToWriting()
{
    // With no RouterDelegates registered a click does nothing, so the screen also works without a
    // router.
    if (injector.isRegistered<RouterDelegates>())
        injector.get<RouterDelegates>().replace(RoutePaths::writing);
}
} // namespace

SimpleScreen::SimpleScreen(QString path, QWidget *parent)
    : QWidget(parent), path_(std::move(path)), title_(new QLabel(this)), route_(new QLabel(this))
{
    onLanguageChange(this, [this] { retranslate(); });
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window has no system frame: the bar moves it, and closes it or leads back.
    const bool writing = path_ == RoutePaths::writing;
    QList<QWidget *> actions;
    if (!writing) {
        back_ = new HoverIconButton(Glyphs::close, backToWriting);
        back_->setObjectName(QStringLiteral("simpleScreenBack"));
        actions.append(back_);
    }
    layout->addWidget(UiFactories::windowTitleBar.make(actions, writing, writing, true));
    layout->addStretch(1);
    for (QLabel *label : {title_, route_}) {
        label->setAlignment(Qt::AlignCenter);
        // Keeps a path or product name that holds markup from being drawn as rich text.
        label->setTextFormat(Qt::PlainText);
        layout->addWidget(label);
    }
    layout->addStretch(1);
    title_->setObjectName(QStringLiteral("simpleScreenTitle"));
    route_->setObjectName(QStringLiteral("simpleScreenRoute"));
    QFont titleFont = title_->font();
    // pixelSize() is -1 for a font sized in points, so the 1.8 scale is applied to the unit in
    // use. Multiplying first matters in whole numbers: 20 px gives 180 / 5 = 36, while 9 / 5 alone
    // is 1.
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
    // Null on the writing route, which has no back button.
    if (back_)
        back_->setTooltipText(VeluLocalizations().close());
}
