/*
 * Draws the window's caption buttons in a Windows and a round style and connects them to the
 * window. CaptionButtonRow::build creates the buttons through virtual methods that each style
 * fills in, then links their clicks to WindowActions and listens to the window manager and the
 * tray. A click does not change the maximise glyph itself: the window manager's signals do,
 * through followMaximized. Closing hands WindowActions a callback, so createTray runs only when
 * the window is about to hide, and a flag keeps it from setting up the tray twice.
 */
#include "app/shell/window/window_buttons.h"

#include "app/core/platform/platform_layers.h"
#include "app/core/platform/platform_os.h"
#include "app/core/platform/tray_service.h"
#include "app/core/platform/window_manager.h"
#include "app/core/theme/theme_application.h"
#include "app/shell/window/window_actions.h"
#include "app/l10n/locale_notifier.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

// The glyph inside `box`, drawn with thin strokes.
void drawGlyph(QPainter &p, CaptionGlyph glyph, const QRectF &box, const QColor &color, qreal width)
{
    QPen pen(color, width);
    // Flat caps end a line at its end point, so the minimise stroke does not reach past the box.
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
    case CaptionGlyph::minimize:
        p.drawLine(QPointF(box.left(), box.center().y()), QPointF(box.right(), box.center().y()));
        break;
    case CaptionGlyph::maximize:
        // Half the pen width comes off each side because a stroke lies centred on its line: a 10
        // px box with a 1 px pen gives a rectangle from 0.5 to 9.5.
        p.drawRect(box.adjusted(width / 2, width / 2, -width / 2, -width / 2));
        break;
    case CaptionGlyph::restore: {
        // Two overlapping windows, offset by a quarter of the box. For a 10 px box d is 2.5: the
        // front square spans 0 to 7.5 across and 2.5 to 10 down, and the back one is an open path
        // along the part the front leaves uncovered.
        const qreal d = box.width() * 0.25;
        const QRectF front(box.left(), box.top() + d, box.width() - d, box.height() - d);
        p.drawRect(front.adjusted(width / 2, width / 2, -width / 2, -width / 2));
        QPainterPath back;
        back.moveTo(box.left() + d, box.top() + d);
        back.lineTo(box.left() + d, box.top() + width / 2);
        back.lineTo(box.right() - width / 2, box.top() + width / 2);
        back.lineTo(box.right() - width / 2, box.bottom() - d);
        back.lineTo(box.right() - d, box.bottom() - d);
        p.drawPath(back);
        break;
    }
    case CaptionGlyph::close:
        p.drawLine(box.topLeft(), box.bottomRight());
        p.drawLine(box.topRight(), box.bottomLeft());
        break;
    }
}

// One flag for all Windows rows, so closing from another row does not set up the tray again; the
// round style keeps a flag per row.
bool windowsTrayCreated = false;

// Each call adds another language connection, so callers run it behind their flag. The connection
// has the tray service as its context and ends with it, so the captured raw pointer does not
// outlive the service; a captured shared pointer would keep the service alive.
void setUpTray()
{
    const std::shared_ptr<TrayService> tray = PlatformLayers::get().tray;
    if (!tray)
        return;
    tray->setIcon(WindowActions::trayIconAsset());
    tray->setContextMenu(WindowActions::trayMenu());
    // Its entries follow a change of language.
    QObject::connect(LocaleNotifier::instance(), &LocaleNotifier::localeChanged, tray.get(),
                     [service = tray.get()] { service->setContextMenu(WindowActions::trayMenu()); });
}

} // namespace

// --- the row -----------------------------------------------------------------------

CaptionButtonRow::CaptionButtonRow(bool showMaximize, QWidget *parent) : QWidget(parent), showMaximize_(showMaximize)
{
    setObjectName(QStringLiteral("captionButtons"));
}

// Calls pure virtual methods, so it has to run from a subclass constructor: during the base
// constructor the overrides are not in place yet.
void CaptionButtonRow::build()
{
    const auto &layers = PlatformLayers::get();
    // A row may be made while the window is already maximised, when no signal would come to
    // correct the glyph.
    if (layers.windowManager && layers.windowManager->isMaximized())
        maximizeGlyph_ = CaptionGlyph::restore;
    minimize_ = makeButton(CaptionGlyph::minimize);
    minimize_->setObjectName(QStringLiteral("minimizeButton"));
    if (showMaximize_) {
        maximize_ = makeButton(maximizeGlyph_);
        maximize_->setObjectName(QStringLiteral("maximizeButton"));
    }
    close_ = makeButton(CaptionGlyph::close);
    close_->setObjectName(QStringLiteral("closeButton"));

    connect(minimize_, &QAbstractButton::clicked, this, [] { WindowActions::minimizeOrRestore(); });
    if (maximize_)
        connect(maximize_, &QAbstractButton::clicked, this, [] { WindowActions::maximizeOrRestore(); });
    connect(close_, &QAbstractButton::clicked, this, [this] { closeWindow(); });

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layoutButtons(layout);

    if (layers.windowManager) {
        connect(layers.windowManager.get(), &WindowManager::maximized, this, &CaptionButtonRow::followMaximized);
        connect(layers.windowManager.get(), &WindowManager::unmaximized, this, &CaptionButtonRow::followMaximized);
    }
    if (layers.tray) {
        TrayService *tray = layers.tray.get();
        connect(tray, &TrayService::mouseLeftDown, this, [] { WindowActions::showAndFocus(); });
        // The menu is popped up by hand on Windows only; on other systems this handler does
        // nothing.
        connect(tray, &TrayService::mouseRightDown, this, [tray] {
            if (PlatformOs::current().isWindows())
                tray->popUpContextMenu();
        });
        // The keys have to match those set in WindowActions::trayMenu; another key is ignored.
        connect(tray, &TrayService::menuItemClicked, this, [](const QString &key) {
            if (key == QLatin1String("show_window"))
                WindowActions::showAndFocus();
            else if (key == QLatin1String("exit_app"))
                WindowActions::exitApp();
        });
    }
}

// Serves both signals, and asks the window manager for the present state instead of relying on
// which signal came.
void CaptionButtonRow::followMaximized()
{
    const auto window = PlatformLayers::get().windowManager;
    maximizeGlyph_ = window && window->isMaximized() ? CaptionGlyph::restore : CaptionGlyph::maximize;
    if (maximize_)
        setButtonGlyph(maximize_, maximizeGlyph_);
}

void CaptionButtonRow::closeWindow()
{
    WindowActions::closeWindow([this] { createTray(); });
}

// --- Windows style ---------------------------------------------------------------

WindowsCaptionButton::WindowsCaptionButton(CaptionGlyph glyph, QWidget *parent) : QAbstractButton(parent), glyph_(glyph)
{
    // A click leaves the keyboard focus where it was, for instance in a text field.
    setFocusPolicy(Qt::NoFocus);
    setMinimumSize(46, 32);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
}

void WindowsCaptionButton::setGlyph(CaptionGlyph glyph)
{
    glyph_ = glyph;
    update();
}

void WindowsCaptionButton::enterEvent(QEnterEvent *event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void WindowsCaptionButton::leaveEvent(QEvent *event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

QColor WindowsCaptionButton::backgroundColor() const
{
    const ThemeTokens &t = currentTokens();
    const bool isClose = glyph_ == CaptionGlyph::close;
    // Pressed is tested before hovered, since both hold while the mouse presses the button.
    if (isDown())
        return isClose ? t.captionClosePressed : t.captionPressed;
    if (hovered_)
        return isClose ? t.captionClose : t.captionHover;
    return Qt::transparent;
}

QColor WindowsCaptionButton::glyphColor() const
{
    const ThemeTokens &t = currentTokens();
    const bool isClose = glyph_ == CaptionGlyph::close;
    if (isDown())
        return isClose ? t.captionCloseGlyphPressed : t.captionGlyphPressed;
    // Only the close button changes its glyph colour on hover; the others wait for the press.
    if (hovered_ && isClose)
        return t.captionCloseGlyph;
    return t.captionGlyph;
}

void WindowsCaptionButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), backgroundColor());
    // Smoothing serves the diagonals of the cross; the other glyphs have only horizontal and
    // vertical lines.
    p.setRenderHint(QPainter::Antialiasing, glyph_ == CaptionGlyph::close);
    // The standard caption glyph is 15 px wide; its strokes fill the middle 10 px.
    const QRectF box(QPointF(width() / 2.0 - 5, height() / 2.0 - 5), QSizeF(10, 10));
    // In a button of 46 x 32 the box runs from (18, 11) to (28, 21).
    drawGlyph(p, glyph_, box, glyphColor(), 1.0);
}

WindowsWindowButtons::WindowsWindowButtons(bool showMaximize, QWidget *parent) : CaptionButtonRow(showMaximize, parent)
{
    build();
}

bool WindowsWindowButtons::trayCreated()
{
    return windowsTrayCreated;
}

void WindowsWindowButtons::resetTrayCreated()
{
    // Clears the flag alone: a tray already set up keeps its language connection.
    windowsTrayCreated = false;
}

QAbstractButton *WindowsWindowButtons::makeButton(CaptionGlyph glyph)
{
    return new WindowsCaptionButton(glyph, this);
}

void WindowsWindowButtons::setButtonGlyph(QAbstractButton *button, CaptionGlyph glyph)
{
    // The cast holds because the base class passes back only a button that makeButton created.
    static_cast<WindowsCaptionButton *>(button)->setGlyph(glyph);
}

void WindowsWindowButtons::layoutButtons(QHBoxLayout *layout)
{
    layout->addWidget(minimizeButton());
    if (maximizeButton())
        layout->addWidget(maximizeButton());
    layout->addWidget(closeButton());
}

void WindowsWindowButtons::createTray()
{
    // Set before anything waits: a second close meanwhile makes no second icon.
    if (std::exchange(windowsTrayCreated, true))
        return;
    setUpTray();
}

// --- round style -----------------------------------------------------------------

MacOSWindowButton::MacOSWindowButton(bool isHover, QColor color, CaptionGlyph icon, QWidget *parent)
    : QAbstractButton(parent), isHover_(isHover), color_(color), icon_(icon)
{
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(12, 12);
}

QColor MacOSWindowButton::colorOf(CaptionGlyph icon)
{
    switch (icon) {
    case CaptionGlyph::close:
        return currentTokens().roundClose;
    case CaptionGlyph::minimize:
        return currentTokens().roundMinimize;
    // Both share a colour, so maximising the window swaps only the glyph.
    case CaptionGlyph::maximize:
    case CaptionGlyph::restore:
        return currentTokens().roundMaximize;
    }
    return {};
}

MacOSWindowButton *MacOSWindowButton::close(bool isHover, QWidget *parent)
{
    return new MacOSWindowButton(isHover, colorOf(CaptionGlyph::close), CaptionGlyph::close, parent);
}

MacOSWindowButton *MacOSWindowButton::minimize(bool isHover, QWidget *parent)
{
    return new MacOSWindowButton(isHover, colorOf(CaptionGlyph::minimize), CaptionGlyph::minimize, parent);
}

MacOSWindowButton *MacOSWindowButton::maximize(bool isHover, QWidget *parent)
{
    return new MacOSWindowButton(isHover, colorOf(CaptionGlyph::maximize), CaptionGlyph::maximize, parent);
}

MacOSWindowButton *MacOSWindowButton::unmaximize(bool isHover, QWidget *parent)
{
    return new MacOSWindowButton(isHover, colorOf(CaptionGlyph::restore), CaptionGlyph::restore, parent);
}

void MacOSWindowButton::setHover(bool hover)
{
    isHover_ = hover;
    update();
}

void MacOSWindowButton::setIcon(CaptionGlyph icon)
{
    // The colour is looked up again with the icon, replacing one given to the constructor.
    icon_ = icon;
    color_ = colorOf(icon);
    update();
}

void MacOSWindowButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    p.drawEllipse(QRectF(rect()));
    if (!isHover_)
        return;
    // The 8 px glyph in the middle, black.
    const QRectF box(QPointF(width() / 2.0 - 3, height() / 2.0 - 3), QSizeF(6, 6));
    drawGlyph(p, icon_, box, currentTokens().roundGlyph, 1.2);
}

MacOSWindowButtons::MacOSWindowButtons(bool showMaximize, QWidget *parent) : CaptionButtonRow(showMaximize, parent)
{
    setAttribute(Qt::WA_Hover);
    // makeButton reads hover_, which has its initial value by the time this body runs.
    build();
}

QAbstractButton *MacOSWindowButtons::makeButton(CaptionGlyph glyph)
{
    return new MacOSWindowButton(hover_, MacOSWindowButton::colorOf(glyph), glyph, this);
}

void MacOSWindowButtons::setButtonGlyph(QAbstractButton *button, CaptionGlyph glyph)
{
    static_cast<MacOSWindowButton *>(button)->setIcon(glyph);
}

void MacOSWindowButtons::layoutButtons(QHBoxLayout *layout)
{
    // The 10 px above and below plus the 12 px button make the 32 px of the title bar. build has
    // set the spacing to 0, so the gap is just the 8 px added after each button, the last one too:
    // three buttons take 3 x (12 + 8) = 60 px.
    layout->setContentsMargins(0, 10, 0, 10);
    for (QAbstractButton *button : {closeButton(), minimizeButton(), maximizeButton()}) {
        if (!button)
            continue;
        layout->addWidget(button);
        layout->addSpacing(8);
    }
}

void MacOSWindowButtons::createTray()
{
    if (std::exchange(trayCreated_, true))
        return;
    setUpTray();
}

// Driven by the enter and leave events of the row, not of a single button, so the glyphs show
// together and stay while the pointer crosses the gaps.
void MacOSWindowButtons::setHover(bool hover)
{
    hover_ = hover;
    for (QAbstractButton *button : {closeButton(), minimizeButton(), maximizeButton()})
        if (button)
            static_cast<MacOSWindowButton *>(button)->setHover(hover);
}

void MacOSWindowButtons::enterEvent(QEnterEvent *event)
{
    setHover(true);
    QWidget::enterEvent(event);
}

void MacOSWindowButtons::leaveEvent(QEvent *event)
{
    setHover(false);
    QWidget::leaveEvent(event);
}
