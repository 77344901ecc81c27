/*
 * Builds the window frame around a page and places its parts by hand. body_ holds the strip with
 * the side menu and, beside it, the main screen; layOut positions both from the animation's value.
 * A change of the side-menu state runs the animation, whose valueChanged leads back to layOut, as
 * do resizes and route changes. setLocation chooses between the compact and the full layout, and
 * the side menu is built at the first full route. The marathon strip above the title bar is fed by
 * word counts and goal updates.
 */
#include "app/shell/scaffold/desktop_main_scaffold.h"

#include "app/core/di/ui_factories.h"
#include "app/core/di/injector.h"
#include "app/core/global/global.h"
#include "app/core/platform/platform_os.h"
#include "app/core/state/binding.h"
#include "app/core/theme/theme_application.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/features/writing/bloc/writing_bloc.h"
#include "app/widgets/context_menu/desktop_context_menu.h"
#include "app/shell/side_menu/desktop_side_menu.h"
#include "app/core/theme/editor_background.h"
#include "app/shell/scaffold/side_menu_animation.h"
#include "app/shell/side_menu/desktop_side_menu.h"
#include "app/shell/side_menu/bloc/side_menu_cubit.h"
#include "app/shell/window/move_bar.h"
#include "app/shell/window/window_title_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The main screen's surface: see-through over a custom background, else its colour.
class MainScreenSurface : public QWidget {
public:
    MainScreenSurface(bool transparent, QWidget *parent = nullptr) : QWidget(parent), transparent_(transparent)
    {
        setObjectName(QStringLiteral("mainScreen"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (transparent_)
            return;
        QPainter(this).fillRect(rect(), currentTokens().mainScreenBackground);
    }

private:
    bool transparent_;
};

} // namespace

DesktopMainScaffold::DesktopMainScaffold(QWidget *child, bool hasSideMenu, TitleBarActions titleBarActions,
                                         bool showMaximize, QWidget *parent)
    : QWidget(parent), child_(child), hasSideMenu_(hasSideMenu), showMaximize_(showMaximize),
      controller_(new SideMenuAnimation(this)), strip_(new QWidget), marathon_(new MarathonProgressStrip),
      body_(new QWidget)
{
    setObjectName(QStringLiteral("desktopMainScaffold"));
    // Read once: backgroundPath_ and background_ are not assigned again, so a scaffold keeps its
    // picture for life. Without a registered ProfileCubit the background is read for a null
    // profile.
    const Profile *profile = injector.isRegistered<ProfileCubit>() ? &injector.get<ProfileCubit>().state() : nullptr;
    const editor_background::Background background = editor_background::read(profile);
    backgroundPath_ = background.path;
    background_ = background.image;

    // A menu that is already shown starts at full width instead of sliding in. The jump comes
    // before valueChanged is connected to layOut, which would use main_ before it is set.
    if (hasSideMenu_ && injector.isRegistered<SideMenuCubit>() && injector.get<SideMenuCubit>().state().isShow)
        controller_->jumpTo(1);

    // Transparency follows the path, not the image: with a path but a null image, whatever the
    // scaffold paints shows through.
    main_ = new MainScreenSurface(!backgroundPath_.isEmpty());
    auto *column = new QVBoxLayout(main_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(marathon_);
    const QList<QWidget *> actions = titleBarActions ? titleBarActions(controller_) : QList<QWidget *>{};
    // False only on macOS with a side menu, whose caption row holds the buttons instead.
    const bool showWindowButtons = !(PlatformOs::current().isMacOS() && hasSideMenu_);
    titleBar_ = UiFactories::windowTitleBar.make(actions, showWindowButtons, showMaximize_, !hasSideMenu_);
    titleBar_->setObjectName(QStringLiteral("windowTitleBar"));
    column->addWidget(titleBar_);
    // A null child is allowed and leaves the column with the strip and the title bar. Otherwise
    // the stretch gives the child the remaining height.
    if (child_)
        column->addWidget(child_, 1);

    strip_->setObjectName(QStringLiteral("sideMenuStrip"));
    strip_->setParent(body_);
    main_->setParent(body_);
    menus_ = new DesktopContextMenuOverlay(body_, this);
    // No layout manages strip_ and main_ inside body_, so eventFilter has to catch its resizes and
    // call layOut.
    body_->installEventFilter(this);

    // The marathon strip follows the open page's words, as its editor counts them while
    // the author types, while a marathon with a goal runs.
    if (injector.isRegistered<WritingBloc>()) {
        MarathonProgressStrip *strip = marathon_;
        bindState(injector.get<WritingBloc>().wordCount(), marathon_,
                  [strip](const PageWordCountState &count) { strip->setWordCount(count.words); });
    }
    // The start count is fetched at every update, so goal, started flag and base reach the strip
    // together.
    UiFactories::bindMarathonGoal.make(marathon_, [strip = marathon_](int goal, bool started) {
        strip->applyMarathon(goal, started, UiFactories::marathonStartCount.make(false));
    });

    connect(controller_, &SideMenuAnimation::valueChanged, this, &DesktopMainScaffold::layOut);
    // Before the router knows a route, a screen without a side menu is taken for a compact
    // one and a screen with one for the writing screen.
    QString location = UiFactories::currentLocation.make();
    if (location.isEmpty())
        location = hasSideMenu_ ? QStringLiteral("/writing") : QStringLiteral("/login");
    // Comes last because it may build the side menu and ends in layOut, which needs main_, strip_
    // and controller_.
    setLocation(location);
}

DesktopMainScaffold::~DesktopMainScaffold() = default;

void shell_scaffold::registerFactories()
{
    UiFactories::mainScaffold.set([](QWidget *child, bool hasSideMenu, std::function<QList<QWidget *>()> actions,
                                     bool showMaximize, QString location) -> QWidget * {
        // The factory's actions take no animation controller, so the adapter drops it, and an
        // empty function becomes an empty list.
        auto *scaffold = new DesktopMainScaffold(
            child, hasSideMenu,
            [actions](SideMenuAnimation *) { return actions ? actions() : QList<QWidget *>{}; }, showMaximize);
        // The constructor has already applied the current route; a given location replaces it. A
        // side menu built for the first route stays, with its strip hidden, when the second is
        // compact.
        if (!location.isEmpty())
            scaffold->setLocation(location);
        return scaffold;
    });
    UiFactories::windowTitleBar.set([](QList<QWidget *> actions, bool showWindowButtons, bool showMaximize,
                                       bool showMoveBar) -> QWidget * {
        return new WindowTitleBar(std::move(actions), showWindowButtons, showMaximize, showMoveBar);
    });
    UiFactories::moveBar.set([]() -> QWidget * { return new MoveBar; });
    // The cubit is looked up when the slot is called, not here, so the slots can be filled before
    // it is registered.
    UiFactories::toggleSideMenu.set([] { injector.get<SideMenuCubit>().toggle(); });
    UiFactories::bindSideMenuShown.set([](QObject *context, std::function<void(bool)> render) {
        bindState(&injector.get<SideMenuCubit>(), context,
                  [render](const SideMenuState &state) { render(state.isShow); });
    });
}

// Compares the whole route: "/login" is compact, while "/login/x" would get the full layout.
bool DesktopMainScaffold::isCompactLocation(const QString &location)
{
    return location == QLatin1String("/slip-box/card-float") || location == QLatin1String("/login") ||
           location == QLatin1String("/first-sync");
}

// compact_ is set first because layOut and the listener made in buildFullLayout read it, and the
// menu must exist before it is told the route.
void DesktopMainScaffold::setLocation(const QString &location)
{
    location_ = location;
    compact_ = isCompactLocation(location);
    if (!compact_)
        buildFullLayout();
    // A menu built earlier hears of compact routes too; none of them contains "/writing", so its
    // entry is deselected and its page tree hidden.
    if (sideMenu_)
        sideMenu_->setLocation(location);
    strip_->setVisible(!compact_);
    layOut();
    update();
}

// Does its work once; later full routes reuse the same menu and the same listener, so a state
// change does not start the animation twice.
void DesktopMainScaffold::buildFullLayout()
{
    if (fullBuilt_)
        return;
    fullBuilt_ = true;
    sideMenu_ = new DesktopSideMenu(strip_);
    if (injector.isRegistered<SideMenuCubit>()) {
        listenState(&injector.get<SideMenuCubit>(), this, [this](const SideMenuState &state) {
            if (compact_)
                return;
            if (state.isShow)
                controller_->forward();
            else
                controller_->reverse();
        });
    }
}

bool DesktopMainScaffold::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == body_ && event->type() == QEvent::Resize)
        layOut();
    // The base returns false, so body_ still handles its own resize event.
    return QWidget::eventFilter(watched, event);
}

void DesktopMainScaffold::resizeEvent(QResizeEvent *)
{
    // The overlay has no layout around it and must be given the scaffold's size by hand.
    menus_->setGeometry(rect());
    layOut();
}

// Strip and main screen are set from one value, so they share an edge at each step. At t = 0.5 the
// eased value is 0.5: in a body 1000 wide the strip takes 150 and the main screen starts at 150
// with a width of 850. In the compact layout stripWidth stays 0 and the main screen fills the
// body.
void DesktopMainScaffold::layOut()
{
    const int h = body_->height() > 0 ? body_->height() : height();
    const int w = body_->width() > 0 ? body_->width() : width();
    int stripWidth = 0;
    if (!compact_) {
        const qreal t = controller_->value();
        stripWidth = int(std::lround(SideMenuAnimation::stripWidth(t)));
        strip_->setGeometry(0, 0, stripWidth, h);
        if (sideMenu_) {
            // The menu keeps its full width and is clipped by the strip, so its content slides
            // instead of being squeezed.
            sideMenu_->setGeometry(int(std::lround(SideMenuAnimation::contentOffset(t))), 0,
                                   DesktopSideMenu::menuWidth, h);
            // Hiding it at width 0 also keeps the keyboard focus out of a menu that cannot be
            // seen.
            sideMenu_->setVisible(stripWidth > 0);
        }
    }
    // The lower bound matters in a narrow body: 200 wide with a strip of 300 gives a width of 0,
    // not -100.
    main_->setGeometry(stripWidth, 0, std::max(0, w - stripWidth), h);
}

void DesktopMainScaffold::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!Global::isWindows11)
        p.fillRect(rect(), currentTokens().scaffoldBackground);
    // Compact routes keep the plain base even when the profile has a picture.
    if (compact_ || background_.isNull())
        return;
    editor_background::paintCover(p, rect(), background_);
    // The tool icons of the title bar keep their contrast on the picture: a light
    // picture under the dark look's light icons gets a veil of the look's own surface.
    if (titleBar_ && titleBar_->isVisible()) {
        // The title bar lies several widgets deep, so its position is mapped into the scaffold's
        // coordinates, in which the picture is painted.
        const QRect bar(titleBar_->mapTo(this, QPoint(0, 0)), titleBar_->size());
        const ThemeTokens &t = currentTokens();
        const QColor plate = editor_background::plateBehind(background_, rect(), bar, t.iconColor, t.mainScreenBackground);
        if (plate.alpha() > 0)
            p.fillRect(bar, plate);
    }
}

MarathonProgressStrip::MarathonProgressStrip(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("marathonProgressStrip"));
    setFixedHeight(2);
    // Hidden from the start, so the column above the title bar reserves no height until recompute
    // shows it.
    hide();
}

void MarathonProgressStrip::applyMarathon(int wordGoal, bool started, int startWords)
{
    // Returns before any field changes: the earlier state stays, and goal_ remains positive once
    // it has been set.
    if (wordGoal <= 0)
        return;
    goal_ = wordGoal;
    started_ = started;
    startWords_ = startWords;
    recompute();
}

void MarathonProgressStrip::setWordCount(int words)
{
    words_ = words;
    recompute();
}

// With a goal of 500 and a start at 200 words, 450 words give 250 / 500 = 0.5, and 900 words give
// 1.4, capped at 1. Fewer words than at the start count as 0. isShowing also guards the division,
// since it requires a goal above 0.
void MarathonProgressStrip::recompute()
{
    progress_ = isShowing() ? std::min<qreal>(1.0, qreal(std::max(0, words_ - startWords_)) / goal_) : 0;
    setVisible(isShowing());
    update();
}

void MarathonProgressStrip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QColor color = currentTokens().indicator;
    color.setAlphaF(color.alphaF() * 0.5);
    p.fillRect(QRectF(0, 0, width() * progress_, height()), color);
}
