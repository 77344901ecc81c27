// Pictures of the shared widgets on a real X server, in both looks and both languages,
// written to <build>/screenshots/ for a person to look at. Runs in the "x11" test group
// (tests/tests_x11.cmake) under Xvfb.
#include "app/widgets/button/glyph.h"
#include "app/widgets/button/hover_icon_button.h"
#include "app/widgets/button/loading_elevated_button.h"
#include "app/widgets/button/loading_text_button.h"
#include "app/widgets/button/styled_elevated_button.h"
#include "app/widgets/context_menu/desktop_context_menu.h"
#include "app/widgets/form/form.h"
#include "app/widgets/form/form_text_field.h"
#include "app/widgets/menu/popup_menu.h"
#include "app/widgets/overlay/confirm_dialog.h"
#include "app/widgets/overlay/dialog_title.h"
#include "app/widgets/overlay/form_dialog.h"
#include "app/widgets/overlay/overlay_host.h"
#include "app/widgets/overlay/snack_button.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "app/widgets/overlay/styled_loading.h"
#include "app/widgets/overlay/styled_toast.h"
#include "app/widgets/overlay/styled_tooltip.h"
#include "app/widgets/placeholder/empty_data_place_holder.h"
#include "app/widgets/placeholder/loading_indicator.h"
#include "app/widgets/placeholder/styled_shimmer.h"
#include "app/widgets/word_count/word_count_text.h"
#include "domain/entities/profile.h"
#include "screenshot_fixture.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Draws the shared widgets in scenes and saves one picture of each scene for each look in
// everyScreenshotLook. A scene calls prepare() for a new window, fills it, and ends with shoot(),
// which saves the picture and destroys the window with everything parented to it. Pointers into a
// scene are therefore dead after shoot(), and a second scene needs its own prepare(). Dialogs,
// toasts and the loading cover are shown through static calls that take no window, so those scenes
// first put an OverlayHost into the window.
class WidgetGallery : public WindowPictures {
protected:
    void prepare(const ScreenshotLook &look)
    {
        makeWindow(look, QSize(1180, 760));
        window->setObjectName("galleryWindow");
    }

    // One round of events after showing, then the window goes: each scene starts afresh.
    void shoot(const QString &scene, const ScreenshotLook &look)
    {
        WindowPictures::shoot("widgets", scene, look, 1);
        // Resetting the pointer deletes the window, and Qt deletes its child widgets along with
        // it.
        window.reset();
        QCoreApplication::processEvents();
    }

    // The grey is read from the current tokens at the moment of the call, so a caption has to be
    // made after the look is set and is not recoloured by a later change.
    static QLabel *caption(const QString &text)
    {
        auto *label = new QLabel(text);
        QFont f = label->font();
        f.setPixelSize(11);
        label->setFont(f);
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, currentTokens().neutralGrey);
        label->setPalette(pal);
        return label;
    }
};

TEST_F(WidgetGallery, Widgets)
{
    for (const ScreenshotLook &look : everyScreenshotLook) {
        prepare(look);
        // Made anew for each look after prepare(), because the texts differ between the languages.
        const VeluLocalizations l10n;
        // The widget is built without a parent and handed to the context menu overlay further
        // down, once its grid is full.
        auto *content = new QWidget;
        auto *grid = new QGridLayout(content);
        grid->setContentsMargins(32, 24, 32, 24);
        grid->setHorizontalSpacing(28);
        grid->setVerticalSpacing(12);

        // Buttons.
        grid->addWidget(caption("LoadingElevatedButton / StyledElevatedButton / LoadingTextButton"), 0, 0, 1, 3);
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(20);
        buttons->addWidget(new LoadingElevatedButton([] {}, {.label = l10n.login()}));
        auto *busy = new LoadingElevatedButton([] {}, {.label = l10n.login()});
        // The same button twice, once idle and once started, so the picture shows both states side
        // by side.
        busy->start();
        buttons->addWidget(busy);
        buttons->addWidget(new StyledElevatedButton([] {}, l10n.confirm(), 150, 40, Glyphs::check));
        buttons->addWidget(new StyledElevatedButton([] {}, l10n.search()));
        buttons->addWidget(LoadingTextButton::withText([] {}, l10n.confirm()));
        auto *spinning = LoadingTextButton::withText([] {}, l10n.confirm());
        // As above: the idle button stands to the left and the loading one to the right, with the
        // same label.
        spinning->loading();
        buttons->addWidget(spinning);
        buttons->addStretch(1);
        grid->addLayout(buttons, 1, 0, 1, 3);

        // Icon buttons, snack bar, pop-up trigger, title.
        grid->addWidget(caption("HoverIconButton / SnackButton / PopupMenu / DialogTitle"), 2, 0, 1, 3);
        auto *icons = new QHBoxLayout;
        icons->setSpacing(10);
        for (const QString &glyph : {Glyphs::close, Glyphs::search, Glyphs::settings, Glyphs::edit,
                                     Glyphs::delete_, Glyphs::copy, Glyphs::exportFile, Glyphs::sync}) {
            icons->addWidget(new HoverIconButton(glyph, [] {}, 16, std::nullopt, l10n.close()));
        }
        auto *hovered = new HoverIconButton(Glyphs::eye, [] {}, 16);
        icons->addWidget(hovered);
        // No pointer is over the window, so an enter event is sent by hand to bring out the
        // hovered look. sendEvent() delivers it before returning, which is why the event may live
        // on the stack.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(hovered, &enter);
        icons->addSpacing(24);
        auto *bar = new QHBoxLayout;
        // Without spacing the two buttons touch and read as one bar; their two flags are mirrored
        // for the left and the right end.
        bar->setSpacing(0);
        bar->addWidget(new SnackButton(true, false, Glyphs::close, [] {}, l10n.close()));
        bar->addWidget(new SnackButton(false, true, Glyphs::sync, [] {}, l10n.sync()));
        icons->addLayout(bar);
        icons->addSpacing(24);
        icons->addWidget(new PopupMenu({}, new HoverIconButton(Glyphs::more, [] {}, 18)));
        icons->addSpacing(24);
        icons->addWidget(new DialogTitle(l10n.setting()));
        icons->addStretch(1);
        grid->addLayout(icons, 3, 0, 1, 3);

        // Placeholders and the word count.
        grid->addWidget(caption("LoadingIndicator / StyledShimmer / WordCountText"), 4, 0);
        auto *small = new QHBoxLayout;
        small->setSpacing(16);
        small->addWidget(new LoadingIndicator);
        small->addWidget(StyledShimmer::round());
        small->addWidget(new StyledShimmer(120, 16, 4));
        // Chinese and English in one text, so that the count has to deal with both scripts.
        auto *count = new WordCountText(QStringLiteral("写作就像马拉松 Writing is like a marathon"), 480, false);
        small->addWidget(count);
        small->addStretch(1);
        grid->addLayout(small, 5, 0);
        grid->addWidget(caption("ListShimmer"), 6, 0);
        grid->addWidget(new ListShimmer, 7, 0, Qt::AlignTop | Qt::AlignLeft);
        grid->addWidget(caption("EmptyDataPlaceHolder"), 4, 1);
        auto *empty = new EmptyDataPlaceHolder;
        empty->setMinimumSize(300, 300);
        // The placeholder spans rows 5 to 7, beside the small widgets, the second caption and the
        // list shimmer of column 0. The context menu region does the same in column 2.
        grid->addWidget(empty, 5, 1, 3, 1);
        grid->addWidget(caption("DesktopContextMenu"), 4, 2);
        auto *rows = new QLabel(l10n.untitledPage());
        rows->setMinimumSize(240, 300);
        rows->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(new DesktopContextMenu(rows, {}), 5, 2, 3, 1);
        // Spare height goes to row 7 and spare width to column 0, so the captions and button rows
        // keep their natural height.
        grid->setRowStretch(7, 1);
        grid->setColumnStretch(0, 1);

        auto *overlay = new DesktopContextMenuOverlay(content, window.get());
        // The window has no layout to size the overlay, so it is given the window's full rectangle
        // by hand.
        overlay->setGeometry(window->rect());
        // The window must be on screen before the click: windowHandle() is null until the native
        // window exists, and mapTo() needs the grid to have placed its widgets.
        window->show();
        QCoreApplication::processEvents();
        // A right-click on the row region opens its menu where the pointer went down.
        const QPoint at = rows->mapTo(window.get(), QPoint(220, 40));
        // The press goes to the native window and not straight to the label, so Qt picks the
        // widget under the point as it does for a real click.
        QTest::mousePress(window->windowHandle(), Qt::RightButton, {}, at);
        QTest::mouseRelease(window->windowHandle(), Qt::RightButton, {}, at);
        // The region itself was made with an empty list, so the entries come from here: four
        // actions, of which one shows a shortcut, and a divider. Their callbacks are empty because
        // none is chosen.
        overlay->showMenu({
            {Glyphs::edit, l10n.edit(), [] {}},
            {Glyphs::add, l10n.notebook(), [] {}},
            DesktopContextMenuItem::divider(),
            {Glyphs::exportFile, l10n.export_(), [] {}, QStringLiteral("Ctrl+Alt+E")},
            {Glyphs::delete_, l10n.delete_(), [] {}},
        });
        shoot("gallery", look);
    }
}

// Stacks the layers in one picture: a page text at the bottom, a plain dialog, a confirmation
// opened over it, and a success toast.
TEST_F(WidgetGallery, DialogsAndToasts)
{
    for (const ScreenshotLook &look : everyScreenshotLook) {
        prepare(look);
        const VeluLocalizations l10n;
        auto *page = new QLabel(l10n.writeSomething(), window.get());
        page->setGeometry(40, 40, 600, 40);
        // The window is its parent and deletes it, so no pointer is kept. It has to be there
        // before the first dialog or toast is shown.
        new OverlayHost(window.get());
        auto *body = new QLabel(l10n.confirmRestore());
        body->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        StyledDialog::show(new StyledDialog(l10n.setting(), body));
        StyledDialog::show(new ConfirmDialog(l10n.confirmDelete(), [] {}));
        StyledToast::success(l10n.restoreSuccess());
        shoot("dialogs", look);
    }
}

// The longest toast a pull shows, with a long page title: it wraps inside the window.
TEST_F(WidgetGallery, ALongToast)
{
    for (const ScreenshotLook &look : everyScreenshotLook) {
        prepare(look);
        const VeluLocalizations l10n;
        new OverlayHost(window.get());
        // The title is put into the localized sentence, so the length of the text, and with it the
        // line breaks, differs between the languages.
        StyledToast::info(l10n.namedPageTakenFromElsewhere(QStringLiteral("Chapter 12: The Long Way Home")));
        shoot("long-toast", look);
    }
}

// Two scenes for each look: a form with a refused field and a tooltip, then a dialog that is
// loading under the loading cover.
TEST_F(WidgetGallery, FormsLoadingAndTooltips)
{
    for (const ScreenshotLook &look : everyScreenshotLook) {
        prepare(look);
        const VeluLocalizations l10n;
        auto *anchor = new StyledElevatedButton([] {}, l10n.sync(), std::nullopt, std::nullopt, Glyphs::sync,
                                                window.get());
        // Placed near the right edge of the 1180 px wide window, away from the dialog in the
        // middle, so the tooltip at the button stays in view.
        anchor->move(900, 40);
        new OverlayHost(window.get());
        // Shown earlier than in the other dialog scenes, so that the anchor has its real place on
        // screen when the tooltip is positioned against it.
        window->show();
        QCoreApplication::processEvents();
        auto *form = new Form;
        // A required field that gets a placeholder but no value; a placeholder does not count as
        // text, so this field fails the validation below.
        auto *title = new FormTextField("title", Validators::required(l10n.requiredField()));
        title->lineEdit()->setPlaceholderText(l10n.title());
        form->addField(title);
        auto *name = new FormTextField("name", {}, l10n.untitledPage());
        form->addField(name);
        auto *dialog = new FormDialog(form, [](FormDialogKey) {}, FormDialogOptions{.title = l10n.notebook()});
        StyledDialog::show(dialog);
        // Called for the message it puts under the empty title, so its result is not looked at.
        // The form already sits in the shown dialog by then.
        form->validate();
        StyledTooltip::show(anchor, l10n.syncing(), Glyphs::sync);
        shoot("form", look);

        // shoot() has destroyed the first window, so the second scene builds its own window and
        // host.
        prepare(look);
        new OverlayHost(window.get());
        auto *under = new FormDialog(new Form, [](FormDialogKey) {}, FormDialogOptions{.title = l10n.story()});
        StyledDialog::show(under);
        // The dialog's own loading state is set through its key before the general loading cover
        // is laid over it.
        under->key().loading();
        StyledLoading::show();
        shoot("loading", look);
        // The loading cover is reached through static calls and not through the window, so it is
        // dismissed here before the next look begins.
        StyledLoading::dismiss();
    }
}

}  // namespace
