/*
 * Draws the side menu and follows the route, the theme and the language. The constructor stacks
 * the rows from top to bottom, then calls retranslate for the texts and setLocation for the route.
 * setLocation selects the entry and creates the page tree on the first writing route; afterwards
 * it only shows or hides it. Clicks are passed on, to UiFactories::replaceRoute or to the
 * SideMenuCubit, and the menu changes only when the new route or state comes back to it.
 */
#include "app/shell/side_menu/desktop_side_menu.h"

#include "app/core/localization/language_change.h"
#include "app/core/di/ui_factories.h"
#include "app/core/di/injector.h"
#include "app/core/global/global.h"
#include "app/core/platform/platform_os.h"
#include "app/core/theme/text_style.h"
#include "app/core/theme/theme_application.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/glyph.h"
#include "app/widgets/button/hover_icon_button.h"
#include "app/core/theme/editor_background.h"
#include "app/shell/side_menu/bloc/side_menu_cubit.h"
#include "app/shell/window/window_buttons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
// Without a registered SideMenuCubit a click does nothing.
void toggleSideMenu()
{
    if (injector.isRegistered<SideMenuCubit>())
        injector.get<SideMenuCubit>().toggle();
}

HoverIconButton *makeToggleButton()
{
    auto *button = new HoverIconButton(QStringLiteral("side_menu"), toggleSideMenu, 18);
    button->setObjectName(QStringLiteral("sideMenuToggle"));
    return button;
}
} // namespace

SideMenuEntry::SideMenuEntry(QString glyph, QWidget *parent) : QAbstractButton(parent), glyph_(std::move(glyph))
{
    setCursor(Qt::PointingHandCursor);
    // The width stretches with the row, while the height stays at the 40 of sizeHint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(defaultFont(14));
}

void SideMenuEntry::setSelected(bool selected)
{
    if (selected_ == selected)
        return;
    selected_ = selected;
    update();
}

void SideMenuEntry::paintEvent(QPaintEvent *)
{
    const ThemeTokens &t = currentTokens();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The left edge of what follows the marker: when the entry is selected, the row's fill moves
    // from 4 to 8 and the glyph from 14 to 18.
    int x = 0;
    if (selected_) {
        // The marker: 4 by 24, fully rounded.
        const QRectF marker(0, (height() - 24) / 2.0, 4, 24);
        QPainterPath path;
        path.addRoundedRect(marker, 2, 2);
        p.fillPath(path, t.accent);
        x = 4;
    }
    // A selected entry keeps the hover fill when the mouse is elsewhere.
    if (underMouse() || selected_) {
        QPainterPath row;
        row.addRoundedRect(QRectF(x + 4, 2, width() - x - 4, height() - 4), t.listTileRadius, t.listTileRadius);
        p.fillPath(row, t.hover);
    }
    const QColor ink = t.sideMenuEntryForeground;
    const int glyphSize = 18;
    const int glyphX = x + 14;
    p.drawPixmap(glyphX, (height() - glyphSize) / 2, glyphPixmap(glyph_, ink, glyphSize, devicePixelRatioF()));
    p.setPen(ink);
    p.setFont(font());
    // In an unselected entry 284 wide the label starts at 14 + 18 + 12 = 44 and is 226 wide, which
    // leaves 14 free at the right.
    const QRect label(glyphX + glyphSize + 12, 0, width() - glyphX - glyphSize - 12 - 14, height());
    p.drawText(label, Qt::AlignVCenter | Qt::AlignLeft, text());
}

DesktopSideMenu::DesktopSideMenu(QWidget *parent)
    : QWidget(parent), productName_(new QLabel(QStringLiteral("Velumark"))),
      entry_(new SideMenuEntry(QStringLiteral("writing"))), content_(new QVBoxLayout)
{
    // The callback uses entry_, which the initialiser list has already created, and toggle_, which
    // retranslate checks for null.
    onLanguageChange(this, [this] { retranslate(); });
    setObjectName(QStringLiteral("desktopSideMenu"));
    setFixedWidth(menuWidth);
    const Profile *profile = injector.isRegistered<ProfileCubit>() ? &injector.get<ProfileCubit>().state() : nullptr;
    // Read once, so hasFill gives the same answer for this path throughout the menu's life.
    backgroundPath_ = editor_background::read(profile).path;

    // Asked once: the caption buttons reach the platform layers, which may install them.
    const bool macOS = PlatformOs::current().isMacOS();
    const bool windows = PlatformOs::current().isWindows();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(0);

    if (macOS) {
        // The title bar has no caption buttons beside a side menu: they sit here, with the
        // move bar and the toggle button.
        auto *caption = new QHBoxLayout;
        caption->setContentsMargins(16, 0, 8, 8);
        captionButtons_ = new MacOSWindowButtons(true);
        captionButtons_->setObjectName(QStringLiteral("sideMenuCaptionButtons"));
        caption->addWidget(captionButtons_, 0, Qt::AlignVCenter);
        // When there is no move bar, a stretch takes its place and keeps the toggle button at the
        // right edge.
        if (QWidget *bar = UiFactories::moveBar.make())
            caption->addWidget(bar, 1);
        else
            caption->addStretch(1);
        toggle_ = makeToggleButton();
        caption->addWidget(toggle_);
        column->addLayout(caption);
    }

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 4, 8, 4);
    header->setSpacing(12);
    auto *logo = new QLabel;
    logo->setObjectName(QStringLiteral("sideMenuLogo"));
    logo->setFixedSize(24, 24);
    const QPixmap logoPicture(QStringLiteral(":/assets/imgs/logo.png"));
    // At a pixel ratio of 2 the picture is scaled to fit 48 by 48 pixels, and setScaledContents
    // draws it into the 24 by 24 label, so it stays sharp.
    logo->setPixmap(logoPicture.scaled(QSize(24, 24) * devicePixelRatioF(), Qt::KeepAspectRatio,
                                       Qt::SmoothTransformation));
    logo->setScaledContents(true);
    productName_->setObjectName(QStringLiteral("sideMenuProductName"));
    productName_->setTextFormat(Qt::PlainText);
    QFont nameFont = defaultFont(16);
    nameFont.setWeight(QFont::Medium);
    nameFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    productName_->setFont(nameFont);
    header->addWidget(logo);
    header->addWidget(productName_);
    header->addStretch(1);
    // Windows has no caption row in this menu, so the toggle button ends the header.
    if (windows) {
        toggle_ = makeToggleButton();
        header->addWidget(toggle_);
    }
    column->addLayout(header);

    entry_->setObjectName(QStringLiteral("sideMenuWritingEntry"));
    // Only asks for the route; the entry becomes selected when setLocation is called with it.
    connect(entry_, &QAbstractButton::clicked, this, [] { UiFactories::replaceRoute.make(QStringLiteral("/writing")); });
    auto *entryRow = new QHBoxLayout;
    entryRow->setContentsMargins(8, 8, 8, 0);
    entryRow->addWidget(entry_);
    column->addLayout(entryRow);

    auto *divider = new QWidget;
    divider->setObjectName(QStringLiteral("sideMenuDivider"));
    divider->setFixedHeight(1);
    auto *dividerRow = new QHBoxLayout;
    dividerRow->setContentsMargins(8, 8, 8, 0);
    dividerRow->addWidget(divider);
    column->addLayout(dividerRow);
    divider->setAttribute(Qt::WA_StyledBackground);
    // The colour is written with its alpha, because the plain name of a QColor would drop it and
    // make a translucent divider opaque.
    const auto paintDivider = [divider] {
        QColor c = currentTokens().divider;
        divider->setStyleSheet(QStringLiteral("background: %1;").arg(c.name(QColor::HexArgb)));
    };
    paintDivider();
    // With the divider as context object the connection ends when it is destroyed, so the captured
    // pointer is not used afterwards.
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, divider, paintDivider);

    content_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(content_, 1);

    retranslate();
    const QString location = UiFactories::currentLocation.make();
    // While no route is known, the writing route is assumed, so the page tree is asked for at
    // once.
    setLocation(location.isEmpty() ? QStringLiteral("/writing") : location);
}

// Matches anywhere in the route, so "/writing" with a longer path after it still selects the
// entry.
void DesktopSideMenu::setLocation(const QString &location)
{
    const bool writing = location.contains(QLatin1String("/writing"));
    entry_->setSelected(writing);
    // The tree is created only when first needed. If the slot gives null, pageTree_ stays null and
    // the next writing route asks again.
    if (writing && !pageTree_) {
        pageTree_ = UiFactories::pageTree.make();
        if (pageTree_)
            content_->addWidget(pageTree_);
    }
    // Hidden rather than deleted, so the same tree, with the state it holds, is there on return to
    // the writing route.
    if (pageTree_)
        pageTree_->setVisible(writing);
}

bool DesktopSideMenu::hasFill() const
{
    return !Global::isWindows11 || !backgroundPath_.isEmpty();
}

void DesktopSideMenu::paintEvent(QPaintEvent *)
{
    const ThemeTokens &t = currentTokens();
    QPainter p(this);
    if (hasFill()) {
        QLinearGradient gradient(rect().bottomRight(), rect().topLeft());
        gradient.setColorAt(0, t.sideMenuGradientStart);
        gradient.setColorAt(1, t.sideMenuGradientEnd);
        p.fillRect(rect(), gradient);
    }
    // The right border, half a pixel wide.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(t.divider, 0.5));
    // A pen 0.5 wide centred on width - 0.25 covers the last half pixel: 299.5 to 300 in a menu
    // 300 wide. Antialiasing is needed to draw it as a fainter line.
    p.drawLine(QPointF(width() - 0.25, 0), QPointF(width() - 0.25, height()));
}

// Runs at construction and at each language change. The product name is not translated and keeps
// the text it was created with.
void DesktopSideMenu::retranslate()
{
    const VeluLocalizations texts;
    entry_->setText(texts.writing());
    if (toggle_)
        toggle_->setTooltipText(texts.toggleSideMenu());
}
