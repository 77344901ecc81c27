#include "app/core/theme/theme_application.h"
#include "app/widgets/overlay/overlay_host.h"

#include "app/core/state/async.h"
#include "app/widgets/button/loading_text_button.h"
#include "app/widgets/form/form.h"
#include "app/widgets/form/form_text_field.h"
#include "app/widgets/form/styled_emoji_field.h"
#include "app/widgets/overlay/confirm_dialog.h"
#include "app/widgets/overlay/form_dialog.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "app/widgets/overlay/styled_loading.h"
#include "app/widgets/overlay/styled_toast.h"
#include "app/widgets/overlay/styled_tooltip.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/overlay/motion.h"
#include "app/widgets/widget_fixture.h"
#include "core/platform/platform_services.h"

#include "app/widgets/button/hover_icon_button.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>

#include <stdexcept>

using namespace std::chrono_literals;

namespace {

class OverlayHostTest : public WidgetFixture {
protected:
    QString toastText() const
    {
        auto *toast = qobject_cast<StyledToast *>(host->currentToast());
        return toast ? toast->message() : QString();
    }
    // A point on the toast's box beside its text.
    QPoint toastCentre() const
    {
        auto *toast = qobject_cast<StyledToast *>(host->currentToast());
        const QRect box = toast->boxRect();
        return toast->mapTo(window, QPoint(box.left() + 10, box.center().y()));
    }
};

TEST_F(OverlayHostTest, ToastsShowOneAfterAnotherAboveDialogsAndLoading)
{
    StyledDialog::show(sizedBox("below", {600, 400}));
    StyledLoading::show("working");
    StyledToast::success("one");
    StyledToast::fail("two");
    StyledToast::info("three");

    EXPECT_EQ(toastText(), "one");
    EXPECT_EQ(host->queuedToastCount(), 2);
    // Drawn over the dialog's mask and the loading overlay.
    EXPECT_EQ(QColor(pixelAt(toastCentre())), currentTokens().toastSuccess);
    // 50 px above the window's lower edge, centred.
    auto *toast = qobject_cast<StyledToast *>(host->currentToast());
    const QRect box(toast->mapTo(window, toast->boxRect().topLeft()), toast->boxRect().size());
    EXPECT_EQ(box.bottom() + 1, window->height() - 50);
    EXPECT_NEAR(box.center().x(), window->width() / 2, 1);

    delay->advance(1999ms);
    EXPECT_EQ(toastText(), "one");
    delay->advance(1ms);
    EXPECT_EQ(toastText(), "two");
    EXPECT_EQ(QColor(pixelAt(toastCentre())), QColor::fromRgba(0xFFBD130Fu));
    delay->advance(2000ms);
    EXPECT_EQ(toastText(), "three");
    delay->advance(2000ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(host->currentToast(), nullptr);
    EXPECT_EQ(host->queuedToastCount(), 0);
    EXPECT_EQ(delay->requested, (std::vector<std::chrono::milliseconds>{2000ms, 2000ms, 2000ms}));
}

TEST_F(OverlayHostTest, ClicksPassThroughToasts)
{
    auto *button = new QPushButton("under the toast", window);
    button->setGeometry(0, window->height() - 200, window->width(), 200);
    button->show();
    host->raise();
    host->toastLayer()->raise();
    QSignalSpy clicked(button, &QPushButton::clicked);
    StyledToast::info("a message over the button");
    clickAt(toastCentre());
    EXPECT_EQ(clicked.count(), 1);

    // With a dialog open the same click reaches the dialog's mask, which closes it.
    StyledDialog::show(sizedBox("dialog"));
    clickAt(toastCentre());
    EXPECT_EQ(host->dialogCount(), 0);
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(OverlayHostTest, DarkSuccessToastTakesThePrimaryColour)
{
    applyTheme(DefaultTheme().darkTheme());
    StyledToast::success("saved");
    EXPECT_EQ(QColor(pixelAt(toastCentre())), QColor::fromRgba(0xFF50514Fu));
    delay->advance(2000ms);
    StyledToast::info("note");
    EXPECT_EQ(QColor(pixelAt(toastCentre())), QColor::fromRgba(0xFF1D72AAu));
}

TEST_F(OverlayHostTest, DialogStackClosesByMaskPositionAndHandle)
{
    const DialogHandle first = StyledDialog::show(sizedBox("first"));
    const DialogHandle second = StyledDialog::show(sizedBox("second"));
    const DialogHandle third = StyledDialog::show(sizedBox("third"));
    ASSERT_EQ(host->dialogCount(), 3);
    EXPECT_EQ(host->topDialog()->objectName(), "third");

    // A click on the mask closes that (the top) dialog only.
    clickAt({5, 5});
    EXPECT_FALSE(third.isOpen());
    EXPECT_EQ(host->dialogCount(), 2);

    // A click inside the dialog keeps it.
    clickAt(host->topDialog()->mapTo(window, QPoint(10, 10)));
    EXPECT_EQ(host->dialogCount(), 2);

    // dismiss(handle) of a closed entry closes nothing.
    StyledDialog::dismiss(third);
    EXPECT_EQ(host->dialogCount(), 2);

    // dismiss() twice closes the two newest.
    StyledDialog::dismiss();
    StyledDialog::dismiss();
    EXPECT_FALSE(second.isOpen());
    EXPECT_FALSE(first.isOpen());
    EXPECT_EQ(host->dialogCount(), 0);
    StyledDialog::dismiss();  // nothing open: nothing happens
    settle();
    EXPECT_FALSE(host->isVisible());
}

TEST_F(OverlayHostTest, DismissByHandleClosesThatEntryOnly)
{
    const DialogHandle first = StyledDialog::show(sizedBox("first"));
    const DialogHandle second = StyledDialog::show(sizedBox("second"));
    bool closed = false;
    QObject::connect(first.record(), &DialogRecord::closed, [&] { closed = true; });
    StyledDialog::dismiss(first);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(second.isOpen());
    EXPECT_EQ(host->topDialog()->objectName(), "second");
}

TEST_F(OverlayHostTest, DefaultDialogFrameIs640By480WithPadding)
{
    auto *body = new QWidget;
    auto *dialog = new StyledDialog("Title", body);
    StyledDialog::show(dialog);
    EXPECT_EQ(dialog->size(), QSize(640, 480));
    EXPECT_EQ(body->mapTo(dialog, QPoint(0, 0)).x(), 24);
    EXPECT_EQ(dialog->geometry().center(), window->rect().center());

    // A window too small for it caps the frame by the standard inset.
    window->resize(600, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog->size(), QSize(600 - 80, 400 - 48));

    // The close button closes it.
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    EXPECT_EQ(host->dialogCount(), 0);
}

// The fault taken literally: a form dialog closed by a mask click while its callback
// still works must not let the callback close the dialog beneath it.
TEST_F(OverlayHostTest, FormDialogCallbackClosesOnlyItsOwnEntry)
{
    const DialogHandle settings = StyledDialog::show(sizedBox("settings", {700, 500}));
    auto *form = new Form;
    form->addField(new FormTextField("name", Validators::required("needed"), "x"));
    int calls = 0;
    auto work = [&](FormDialogKey key) -> QCoro::Task<void> {
        ++calls;
        key.loading();
        co_await PlatformServices::delay().wait(500ms);
        key.finish();
        key.dismiss();
    };
    auto *dialog = new FormDialog(form, [&](FormDialogKey key) { launch(work(key), "form work"); },
                                  FormDialogOptions{.title = "Delete account"});
    const DialogHandle own = StyledDialog::show(dialog);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(dialog->key().isLoading());

    clickAt({5, 5});  // the mask of the form dialog
    EXPECT_FALSE(own.isOpen());
    ASSERT_TRUE(settings.isOpen());

    delay->advance(500ms);  // the callback finishes and closes "its" dialog
    EXPECT_TRUE(settings.isOpen());
    EXPECT_EQ(host->dialogCount(), 1);
}

// Enter in a form of one line confirms it, as its button does, once while it works.
TEST_F(OverlayHostTest, EnterInAFormOfOneLineConfirmsIt)
{
    auto *form = new Form;
    form->addField(new FormTextField("title", Validators::required("needed"), "x"));
    int calls = 0;
    auto *dialog = new FormDialog(form, [&](FormDialogKey key) {
        ++calls;
        key.loading();
    }, FormDialogOptions{.title = "New group"});
    StyledDialog::show(dialog);
    QCoreApplication::processEvents();
    auto *line = form->findChild<QLineEdit *>();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), line);
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_EQ(calls, 1);
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_EQ(calls, 1) << "not again while it works";
    StyledDialog::dismiss();
}

// Enter on another field of such a form (an icon chosen from the keyboard) confirms it
// too; Enter on the dialog's own buttons does not.
TEST_F(OverlayHostTest, EnterOnTheOtherFieldsOfAOneLineFormConfirmsIt)
{
    auto *form = new Form;
    form->addField(new FormTextField("title", Validators::required("needed"), "x"));
    auto *icon = new StyledEmojiField;
    form->addField(icon);
    int calls = 0;
    auto *dialog = new FormDialog(form, [&](FormDialogKey) { ++calls; }, FormDialogOptions{.title = "New story"});
    StyledDialog::show(dialog);
    QCoreApplication::processEvents();
    icon->cell()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(icon->cell(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(host->dialogCount(), 1) << "no picker opened";
    QTest::keyClick(icon->cell(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(calls, 1);
    dialog->cancelButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(dialog->cancelButton(), Qt::Key_Return);
    EXPECT_EQ(calls, 1);
    StyledDialog::dismiss();
}

// The form's work ends while a newer dialog stands above it (its callback showed a
// question, a tooltip opened): closing the form closes the form, not the newer one.
TEST_F(OverlayHostTest, FormDialogClosesItsOwnEntryUnderANewerDialog)
{
    auto *form = new Form;
    form->addField(new FormTextField("title", Validators::required("needed"), "Travel"));
    auto work = [](FormDialogKey key) -> QCoro::Task<void> {
        key.loading();
        co_await PlatformServices::delay().wait(300ms);
        key.finish();
        key.dismiss();
    };
    auto *dialog = new FormDialog(form, [&](FormDialogKey key) { launch(work(key), "form work"); },
                                  FormDialogOptions{.title = "Notebook"});
    const DialogHandle own = StyledDialog::show(dialog);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    const DialogHandle newer = StyledDialog::show(sizedBox("newer"));
    ASSERT_TRUE(own.isOpen());

    delay->advance(300ms);
    EXPECT_FALSE(own.isOpen());
    EXPECT_TRUE(newer.isOpen());
    EXPECT_EQ(host->dialogCount(), 1);
    EXPECT_EQ(host->topDialog()->objectName(), "newer");
}

TEST_F(OverlayHostTest, FormDialogWithoutTitleOrLabelUsesDefaults)
{
    auto *form = new Form;
    int calls = 0;
    auto *dialog = new FormDialog(form, [&](FormDialogKey) { ++calls; });
    StyledDialog::show(dialog);
    EXPECT_EQ(dialog->titleWidget(), nullptr);
    EXPECT_EQ(dialog->confirmButton()->label()->text(), VeluLocalizations().confirm());
    EXPECT_EQ(form->width(), 300);
    // Confirm neither validates nor closes by itself; a press while loading calls again.
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    dialog->key().loading();
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(host->dialogCount(), 1);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(host->dialogCount(), 0);
}

TEST_F(OverlayHostTest, ConfirmDialogRunsItsActionAndClosesItself)
{
    const DialogHandle below = StyledDialog::show(sizedBox("versions", {700, 500}));
    int runs = 0;
    auto *confirm = new ConfirmDialog("Restore?", [&] {
        ++runs;
        StyledDialog::dismiss();  // an action that closes the top dialog itself
    });
    const DialogHandle own = StyledDialog::show(confirm);
    QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(own.isOpen());
    // The confirmation closes its own entry only, which the action already closed.
    EXPECT_TRUE(below.isOpen());

    auto *cancelled = new ConfirmDialog("Delete?", [&] { ++runs; });
    StyledDialog::show(cancelled);
    QTest::mouseClick(cancelled->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(host->dialogCount(), 1);
}

// From the keyboard: the question opens with the keys on cancel, the safe answer; Enter
// takes the focused answer, as Space does.
TEST_F(OverlayHostTest, EnterTakesTheFocusedAnswerOfAQuestion)
{
    int runs = 0;
    auto *question = new ConfirmDialog("Delete?", [&] { ++runs; });
    StyledDialog::show(question);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), question->cancelButton());
    QTest::keyClick(question->cancelButton(), Qt::Key_Return);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(host->dialogCount(), 0);

    auto *again = new ConfirmDialog("Delete?", [&] { ++runs; });
    StyledDialog::show(again);
    QCoreApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), again->confirmButton());
    QTest::keyClick(again->confirmButton(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(host->dialogCount(), 0);
}

TEST_F(OverlayHostTest, TooltipClosesOnAnOutsideClick)
{
    auto *anchor = new QPushButton("sync", window);
    anchor->setGeometry(400, 100, 80, 30);
    anchor->show();
    host->raise();
    StyledTooltip::show(anchor, "Synced a moment ago", "sync");
    ASSERT_EQ(host->dialogCount(), 1);
    QWidget *tip = host->topDialog();
    const QRect placed(tip->mapTo(window, QPoint(0, 0)), tip->size());
    EXPECT_GE(placed.top(), 130);
    EXPECT_NEAR(placed.center().x(), 440, 1);
    clickAt({900, 600});
    EXPECT_EQ(host->dialogCount(), 0);
}

TEST_F(OverlayHostTest, LoadingShowAndDismissInOneTurnLeavesNothing)
{
    StyledLoading::show();
    StyledLoading::dismiss();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(host->isLoadingShown());

    // A second show keeps one overlay with the newer text; empty shows loadingText.
    StyledLoading::show();
    EXPECT_EQ(host->findChildren<StyledLoading *>().size(), 1);
    auto *body = host->findChildren<StyledLoading *>().first();
    EXPECT_EQ(body->shownText(), VeluLocalizations().loadingText());
    StyledLoading::show("Uploading");
    EXPECT_EQ(host->findChildren<StyledLoading *>().size(), 1);
    EXPECT_EQ(host->loadingMessage(), "Uploading");

    // Its mask takes clicks and does nothing.
    clickAt({5, 5});
    EXPECT_TRUE(host->isLoadingShown());
    QCoreApplication::processEvents();
    StyledLoading::dismiss();
    EXPECT_FALSE(host->isLoadingShown());
}

TEST_F(OverlayHostTest, LoadingScopeDismissesOnEveryExit)
{
    const auto failing = [] {
        LoadingScope scope("Saving");
        throw std::runtime_error("disk full");
    };
    EXPECT_THROW(failing(), std::runtime_error);
    EXPECT_FALSE(host->isLoadingShown());

    // Overlapping scopes keep one overlay until the last ends, with the newest text.
    auto outer = std::make_unique<LoadingScope>("outer");
    auto inner = std::make_unique<LoadingScope>("inner");
    EXPECT_EQ(host->loadingMessage(), "inner");
    inner.reset();
    EXPECT_TRUE(host->isLoadingShown());
    EXPECT_EQ(host->loadingMessage(), "outer");
    outer.reset();
    EXPECT_FALSE(host->isLoadingShown());

    // A coroutine that throws after a wait dismisses too.
    auto flow = []() -> QCoro::Task<void> {
        LoadingScope scope;
        co_await PlatformServices::delay().wait(10ms);
        throw std::runtime_error("server gone");
    };
    launch(flow(), "flow");
    EXPECT_TRUE(host->isLoadingShown());
    delay->advance(10ms);
    EXPECT_FALSE(host->isLoadingShown());
}

// A dismiss ends the overlay that show put up, never a scope's: only the scope that
// opened an overlay closes it.
TEST_F(OverlayHostTest, ADismissLeavesTheOverlayOfARunningScope)
{
    auto scope = std::make_unique<LoadingScope>("Downloading");
    StyledLoading::dismiss();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(host->isLoadingShown());
    EXPECT_EQ(host->loadingMessage(), "Downloading");

    // A show over the scope, then its dismiss: the scope's overlay and message remain.
    StyledLoading::show("Working");
    EXPECT_EQ(host->loadingMessage(), "Working");
    QCoreApplication::processEvents();
    StyledLoading::dismiss();
    EXPECT_TRUE(host->isLoadingShown());
    EXPECT_EQ(host->loadingMessage(), "Downloading");
    scope.reset();
    EXPECT_FALSE(host->isLoadingShown());

    // Signing out ends every overlay; a scope ending afterwards changes nothing.
    auto before = std::make_unique<LoadingScope>("Uploading");
    host->endAllLoading();
    EXPECT_FALSE(host->isLoadingShown());
    auto after = std::make_unique<LoadingScope>("Saving");
    before.reset();
    EXPECT_TRUE(host->isLoadingShown());
    EXPECT_EQ(host->loadingMessage(), "Saving");
}

TEST_F(OverlayHostTest, KeysAndClicksStayInsideTheTopDialog)
{
    auto *beneath = new QLineEdit(window);
    beneath->setObjectName("beneath");
    beneath->setGeometry(10, 10, 200, 30);
    auto *button = new QPushButton("beneath", window);
    button->setGeometry(10, 50, 200, 30);
    beneath->show();
    button->show();
    host->raise();
    beneath->setFocus();
    QSignalSpy clicked(button, &QPushButton::clicked);
    int shortcutHits = 0;
    auto *shortcut = new QShortcut(QKeySequence("Ctrl+K"), window);
    shortcut->setContext(Qt::ApplicationShortcut);
    QObject::connect(shortcut, &QShortcut::activated, [&] { ++shortcutHits; });

    auto *body = new QWidget;
    body->setFixedSize(300, 120);
    auto *inside = new QLineEdit(body);
    inside->setObjectName("inside");
    inside->setGeometry(10, 10, 200, 30);
    StyledDialog::show(body);
    EXPECT_EQ(QApplication::focusWidget(), inside);

    QTest::keyClick(window->windowHandle(), Qt::Key_A);
    QTest::keyClick(window->windowHandle(), Qt::Key_B);
    QTest::keyClicks(beneath, "cd");  // sent straight to the widget beneath: dropped
    EXPECT_EQ(inside->text(), "ab");
    EXPECT_EQ(beneath->text(), "");

    // Focus moved beneath by code comes back into the dialog.
    beneath->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), inside);

    clickAt(button->geometry().center());  // lands on the mask, which closes the dialog
    EXPECT_EQ(clicked.count(), 0);
    StyledDialog::show(body = sizedBox("again"));

    QTest::keyClick(window->windowHandle(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(shortcutHits, 1);

    StyledDialog::dismiss();
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), beneath);
    QTest::keyClicks(beneath, "ok");
    EXPECT_EQ(beneath->text(), "ok");
}

// A dialog opens with the keys on its content's first control (its field, where it has
// one first); never on the header's cross, so a typed space never closes it.
TEST_F(OverlayHostTest, ADialogOpensWithTheKeysOnItsContentNeverOnItsCross)
{
    auto *form = new QWidget;
    auto *field = new QLineEdit(form);
    auto *action = new QPushButton("Action", form);
    action->move(0, 40);
    StyledDialog::show(new StyledDialog(QStringLiteral("Form"), form));
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), field);
    QTest::keyClicks(QApplication::focusWidget(), " a");
    EXPECT_EQ(field->text(), " a");
    EXPECT_EQ(host->dialogCount(), 1);
    StyledDialog::dismiss();
    QCoreApplication::processEvents();

    auto *buttons = new QWidget;
    auto *only = new QPushButton("Only", buttons);
    StyledDialog::show(new StyledDialog(QStringLiteral("Buttons"), buttons));
    QCoreApplication::processEvents();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), only);
    EXPECT_NE(QApplication::focusWidget()->objectName(), QStringLiteral("dialogCloseButton"));
    StyledDialog::dismiss();
}

// Focus that strays beneath an open dialog comes back to the dialog's field that had it
// (Tab past the last field wraps round to the first); a text field beneath that took the
// focus meanwhile (the editor built anew for the one the author typed in) gets it when
// the dialog closes.
TEST_F(OverlayHostTest, StrayFocusReturnsToTheFieldThatHadItAndClosingToTheNewEditor)
{
    auto *typedIn = new QLineEdit(window);
    typedIn->setGeometry(10, 10, 200, 30);
    typedIn->show();
    host->raise();
    typedIn->setFocus();
    auto *body = new QWidget;
    body->setFixedSize(300, 120);
    auto *first = new QLineEdit(body);
    first->setGeometry(10, 10, 200, 30);
    auto *second = new QLineEdit(body);
    second->setGeometry(10, 50, 200, 30);
    StyledDialog::show(body);
    ASSERT_EQ(QApplication::focusWidget(), first);
    second->setFocus(Qt::MouseFocusReason);

    auto *builtAnew = new QLineEdit(window);
    builtAnew->setGeometry(10, 10, 200, 30);
    builtAnew->show();
    host->raise();
    delete typedIn;
    builtAnew->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), second);

    QTest::keyClick(second, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), first);

    StyledDialog::dismiss();
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), builtAnew);
}

}  // namespace
