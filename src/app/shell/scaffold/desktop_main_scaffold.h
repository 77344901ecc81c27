#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

class DesktopContextMenuOverlay;
class DesktopSideMenu;
class MarathonProgressStrip;
class SideMenuAnimation;
class QVBoxLayout;

// The frame of every screen: the compact layout (the content alone) on the sign-in,
// first-sync and quick-capture routes, elsewhere the full layout with the animated side
// menu beside the content and the custom editor background behind both. Above the
// content: the marathon progress strip and the window's title bar with the screen's
// actions.
class DesktopMainScaffold : public QWidget {
    Q_OBJECT

public:
    using TitleBarActions = std::function<QList<QWidget *>(SideMenuAnimation *controller)>;

    DesktopMainScaffold(QWidget *child, bool hasSideMenu, TitleBarActions titleBarActions, bool showMaximize,
                        QWidget *parent = nullptr);
    ~DesktopMainScaffold() override;

    // The routes of the compact layout.
    static bool isCompactLocation(const QString &location);

    // The route the window shows now; chooses the layout (the route host calls it on
    // every navigation; at creation the scaffold asks for it).
    void setLocation(const QString &location);
    bool isCompact() const { return compact_; }

    QWidget *child() const { return child_; }
    bool hasSideMenu() const { return hasSideMenu_; }
    SideMenuAnimation *controller() const { return controller_; }
    QString backgroundPath() const { return backgroundPath_; }
    // Null in the compact layout.
    DesktopSideMenu *sideMenu() const { return sideMenu_; }
    // The strip the side menu occupies (its width is the eased value times 300).
    QWidget *sideMenuStrip() const { return strip_; }
    QWidget *mainScreen() const { return main_; }
    QWidget *titleBar() const { return titleBar_; }
    MarathonProgressStrip *marathonStrip() const { return marathon_; }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layOut();
    void buildFullLayout();

    QWidget *child_;
    bool hasSideMenu_;
    bool showMaximize_;
    bool compact_ = false;
    bool fullBuilt_ = false;
    QString location_;
    QString backgroundPath_;
    QImage background_;
    SideMenuAnimation *controller_;
    QWidget *strip_;
    DesktopSideMenu *sideMenu_ = nullptr;  // owned by the strip
    QWidget *main_;
    QWidget *titleBar_ = nullptr;
    MarathonProgressStrip *marathon_;
    DesktopContextMenuOverlay *menus_ = nullptr;
    QWidget *body_;  // side strip and main screen, inside the context-menu overlay
};

// Fills the slots through which the screens reach their frame, its window chrome and the
// side menu (mainScaffold, windowTitleBar, moveBar, toggleSideMenu, bindSideMenuShown).
namespace shell_scaffold {
void registerFactories();
} // namespace shell_scaffold

// The 2-px bar of a running marathon with a word goal: the words the marathon added to
// the open page over the goal, capped at 1, in the indicator colour at half opacity. No
// space otherwise.
class MarathonProgressStrip : public QWidget {
    Q_OBJECT

public:
    explicit MarathonProgressStrip(QWidget *parent = nullptr);

    // A marathon state whose word goal is above 0; `startWords`: the page's words when
    // it started.
    void applyMarathon(int wordGoal, bool started, int startWords = 0);
    // The open page's word count, as its editor counts it.
    void setWordCount(int words);
    qreal progress() const { return progress_; }
    bool isShowing() const { return started_ && goal_ > 0; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void recompute();
    int goal_ = 0;
    bool started_ = false;
    int startWords_ = 0;
    int words_ = 0;
    qreal progress_ = 0;
};
