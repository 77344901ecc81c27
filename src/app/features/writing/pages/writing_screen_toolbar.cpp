/*
 * Builds the row of widgets that the writing screen puts into the title bar, the entries of its
 * "more" menu, and the keyboard shortcuts of the editor area. Most actions go through UiFactories,
 * so the screen opens panels and dialogs without including their classes; a factory that returns
 * null simply shows nothing. Buttons with a tooltip are also registered in tooltips_, which the
 * tool column extends. The shortcuts run the same screen methods as the buttons where both exist.
 */
#include "app/features/writing/pages/writing_screen.h"

#include "app/core/di/ui_factories.h"
#include "app/core/platform/platform_os.h"
#include "app/core/shortcuts/custom_single_activator.h"
#include "app/core/state/binding.h"
#include "app/core/theme/theme_application.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/glyph.h"
#include "app/widgets/button/hover_icon_button.h"
#include "app/widgets/menu/popup_menu.h"
#include "app/widgets/overlay/styled_dialog.h"

#include <QShortcut>

// The writing toolbar in the title bar, and the keys of the editor area.

QList<QWidget *> WritingScreen::buildToolbar()
{
    // The buttons get no parent here: placing them, in the order of this list, is up to the
    // caller.
    QList<QWidget *> items;

    sideMenuButton_ = new HoverIconButton(QStringLiteral("side_menu"), [] { UiFactories::toggleSideMenu.make(); }, 18);
    sideMenuButton_->setObjectName(QStringLiteral("toolbarSideMenuButton"));
    HoverIconButton *button = sideMenuButton_;
    // The button is the inverse of the side menu: it shows only while the menu is hidden. The
    // callback holds the button itself rather than reading sideMenuButton_, so it stays tied to
    // the widget it was bound with.
    UiFactories::bindSideMenuShown.make(button, [button](bool shown) {
        const bool show = !shown;
        // Fades in only on a change from hidden to shown; a repeated "menu hidden" report leaves a
        // visible button as it is.
        if (show && !button->isVisibleTo(button->parentWidget()))
            fadeIn(button);
        button->setVisible(show);
    });
    items.append(sideMenuButton_);

    items.append(UiFactories::moveBar.make());
    items.append(UiFactories::marathonButton.make(nullptr));

    auto *card = new HoverIconButton(QStringLiteral("card_float"), [] {
        UiFactories::replaceRoute.make(QStringLiteral("/slip-box/card-float"));
    });
    card->setObjectName(QStringLiteral("cardFloatButton"));
    auto *search = new HoverIconButton(Glyphs::search, [this] { showSearch(); });
    search->setObjectName(QStringLiteral("searchButton"));
    auto *settings = new HoverIconButton(Glyphs::settings, [] {
        if (QWidget *panel = UiFactories::settingPanel.make())
            StyledDialog::show(panel, Qt::AlignRight | Qt::AlignVCenter);
    });
    settings->setObjectName(QStringLiteral("settingButton"));
    items.append(card);
    items.append(search);
    items.append(UiFactories::syncButton.make(nullptr));
    items.append(settings);

    // The trigger has no action of its own. It is handed to the menu, and the menu, not the
    // trigger, goes into the toolbar list.
    auto *moreTrigger = new HoverIconButton(Glyphs::more, {});
    moreTrigger->setObjectName(QStringLiteral("moreButton"));
    moreMenu_ = new PopupMenu(moreMenuItems(), moreTrigger);
    moreMenu_->setObjectName(QStringLiteral("moreMenu"));
    items.append(moreMenu_);

    // The row ends in a thin line, 1 by 20, on Windows and in an empty gap 16 wide elsewhere.
    if (PlatformOs::current().isWindows()) {
        auto *divider = new QWidget;
        divider->setFixedSize(1, 20);
        divider->setStyleSheet(QStringLiteral("background: %1;").arg(currentTokens().divider.name(QColor::HexArgb)));
        items.append(divider);
    } else {
        auto *gap = new QWidget;
        gap->setFixedWidth(16);
        items.append(gap);
    }

    // Each entry pairs a button with a pointer to the text's method, not with the text, so the
    // wording can be looked up again later.
    tooltips_.append({sideMenuButton_, &VeluLocalizations::toggleSideMenu});
    tooltips_.append({card, &VeluLocalizations::cardFloatWindow});
    tooltips_.append({search, &VeluLocalizations::search});
    tooltips_.append({settings, &VeluLocalizations::setting});
    return items;
}

// The labels are read when this runs and stored as plain strings, so a list built earlier keeps
// its old wording. The callbacks do not use the screen: the profile pointer is copied into the
// first one, which does nothing when there is no profile.
QList<PopupMenuItemData> WritingScreen::moreMenuItems() const
{
    const VeluLocalizations texts;
    ProfileCubit *profile = profile_;
    QList<PopupMenuItemData> items{
        PopupMenuItemData{QStringLiteral("eye"), texts.toggleOpacity(), [profile] {
                              if (profile)
                                  profile->toggleOpacity();
                          }},
        PopupMenuItemData{QStringLiteral("info"), texts.keyboadShortcuts(), [] {
                              if (QWidget *dialog = UiFactories::keymapDialog.make())
                                  StyledDialog::show(dialog);
                          }},
    };
    return items;
}

// Call once for each new area: the shortcuts are children of the area and go away with it, and a
// second call on the same area would make every key ambiguous, so Qt would no longer emit
// activated for it.
void WritingScreen::bindShortcuts(QWidget *area)
{
    // The search and the preview close an open dialog and show theirs: they act while the
    // screen is shown, whatever has the focus in the window (a dialog's field included).
    const struct {
        // The context decides where a key works: Qt::WidgetWithChildrenShortcut limits adding a
        // page and the sound dialog to focus inside the area.
        CustomSingleActivator activator;
        void (WritingScreen::*run)();
        Qt::ShortcutContext context;
    } table[] = {
        {CustomSingleActivator(Qt::Key_F, {.alt = true, .control = true}), &WritingScreen::showSearch,
         Qt::WindowShortcut},
        {CustomSingleActivator(Qt::Key_N, {.alt = true, .control = true}), &WritingScreen::addPage,
         Qt::WidgetWithChildrenShortcut},
        {CustomSingleActivator(Qt::Key_P, {.alt = true, .control = true}), &WritingScreen::preview,
         Qt::WindowShortcut},
        {CustomSingleActivator(Qt::Key_S, {.alt = true, .control = true}), &WritingScreen::showSoundEffect,
         Qt::WidgetWithChildrenShortcut},
    };
    for (const auto &entry : table) {
        auto *shortcut = new QShortcut(entry.activator.keySequence(), area);
        shortcut->setContext(entry.context);
        connect(shortcut, &QShortcut::activated, this, entry.run);
    }
    // The area is laid out by hand: follow its size.
    area->installEventFilter(this);
}
