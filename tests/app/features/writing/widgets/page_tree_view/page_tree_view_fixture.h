/*
 * Sets up a shown window with the tree view, its context-menu layer and the overlay host, and
 * offers the actions a user would take on them. Clicks, menu choices and confirmations end in
 * drive(), which runs pending work out and notes toasts on the way, so a test can check the result
 * at once. The view asks for user, connection and marathon through callbacks that read fixture
 * fields, which a test may change while it runs. The window is torn down before the two blocs
 * whose raw pointers its view was given.
 */
#pragma once

// The page tree view in a window with its overlays, over the real page-tree and writing
// holders on a temporary store. Only the download of a page is scripted (no server).

#include "page_tree_store_fixture.h"

#include "app/features/writing/bloc/writing_bloc.h"
#include "app/features/writing/widgets/page_tree_view/page_tree.h"
#include "app/features/writing/widgets/page_tree_view/page_tree_view.h"
#include "app/widgets/context_menu/desktop_context_menu.h"
#include "app/widgets/overlay/motion.h"
#include "app/widgets/overlay/overlay_host.h"
#include "app/widgets/overlay/styled_toast.h"
#include "domain/usecases/writing/get_page_version_list_usecase.h"
#include "domain/usecases/writing/get_recent_page_list_usecase.h"
#include "domain/usecases/writing/get_recent_page_usecase.h"
#include "domain/usecases/writing/get_restore_page_list_usecase.h"
#include "domain/usecases/writing/clear_restore_page_list_usecase.h"
#include "domain/usecases/writing/restore_page_usecase.h"
#include "domain/usecases/writing/upload_page_usecase.h"

#include <QAbstractButton>
#include <QCursor>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <stdexcept>

// The download of a page kept on the server: answers as told, counting its calls.
class ScriptedFetchPage final : public UseCase<Page, QString> {
public:
    // A failure response and an exception are separate outcomes because they reach the caller by
    // different paths. The underscore is needed as throw is a keyword.
    enum class Outcome { fail, throw_, succeed };
    Outcome outcome = Outcome::fail;
    std::optional<Page> page; // what a success gives
    int calls = 0;

    QCoro::Task<DataResponse<Page>> call(QString) override
    {
        // Counted before the outcome is chosen, so calls that fail or throw are included.
        ++calls;
        // Thrown inside the coroutine, so the exception reaches the caller when the task is
        // awaited, not at the call itself.
        if (outcome == Outcome::throw_)
            throw std::runtime_error("connection refused");
        // Success without a page set falls through to the failure response below.
        if (outcome == Outcome::succeed && page)
            co_return DataResponse<Page>::ok(*page);
        co_return DataResponse<Page>::fail(makeFailure());
    }
};

class PageTreeViewFixture : public PageTreeStoreFixture {
protected:
    void SetUp() override
    {
        PageTreeStoreFixture::SetUp();
        savedMotion = Motion::scale;
        // The scale is shared by the whole process: it is set before any widget is made, and the
        // saved value is put back in TearDown so later tests are not affected.
        Motion::scale = 0;
        writing = std::make_unique<WritingBloc>(
            std::make_shared<GetRecentPageUseCase>(pageReposity, storyReposity),
            std::make_shared<GetWritingItemUseCase>(notebookReposity, storyReposity, pageReposity),
            std::make_shared<UpdateWritingItemUseCase>(notebookReposity, storyReposity, pageReposity),
            std::make_shared<GetRecentPageListUseCase>(pageReposity), fetchPage,
            std::make_shared<GetPageVersionListUseCase>(pageReposity), std::make_shared<ExportPageUseCase>(pageReposity),
            std::make_shared<RestorePageUseCase>(pageReposity), std::make_shared<GetRestorePageListUseCase>(pageReposity),
            std::make_shared<ClearRestorePageListUseCase>(pageReposity), std::make_shared<UploadPageUseCase>(pageReposity));
        // Gives the tree bloc the writing bloc's document, so the writing bloc has to exist first.
        bloc->setOpenPage(writing->document());

        window = std::make_unique<QWidget>();
        window->resize(320, 560);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new PageTreeView(bloc.get(), writing.get(), environment());
        menus = new DesktopContextMenuOverlay(view);
        layout->addWidget(menus);
        host = new OverlayHost(window.get());
        window->show();
        // The row helpers need real geometry and mouse delivery, which a window has only once it
        // is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        window.reset();
        writing.reset();
        Motion::scale = savedMotion;
        PageTreeStoreFixture::TearDown();
    }

    // Each callback reads its field when it is called, so setting online to false in the middle of
    // a test takes effect without building the view again.
    PageTreeEnvironment environment()
    {
        PageTreeEnvironment e;
        e.signedInUserId = [this] { return signedInUser; };
        e.defaultNotebookName = [this] { return defaultNotebookName; };
        e.isOnline = [this] { return online; };
        e.marathonInProgress = [this] { return marathon; };
        return e;
    }

    // Runs every handler to its end: reads, saves and pauses.
    void drive()
    {
        // The callback notes toasts during the run; one that appears and goes within it would be
        // missed by a look afterwards.
        driveUntilQuiet(*delay, [this] { noteToast(); });
    }

    // Unlike fetch(), this takes the signed-in user as author and runs all work out instead of
    // stopping when loading ends.
    void openTree(const QString &pageId, const QString &notebookId)
    {
        PageTreeFetched event;
        event.id = pageId;
        event.notebookId = notebookId;
        event.author = signedInUser;
        bloc->add(event);
        drive();
    }

    PageTree *tree() const { return view->tree(); }

    void clickRow(const QString &key)
    {
        const QRect rect = tree()->rowRect(key);
        // An empty rectangle means there is no row to click. The assertion leaves only this
        // helper, so the calling test carries on with a recorded failure.
        ASSERT_FALSE(rect.isEmpty()) << key.toStdString();
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, rect.center());
        drive();
    }

    void clickExpander(const QString &key)
    {
        const QRect rect = tree()->rowRect(key);
        ASSERT_FALSE(rect.isEmpty()) << key.toStdString();
        // The expander lies to the left of the row's rectangle, so the click goes 10 pixels before
        // its edge at mid-height: a row starting at x = 30 is clicked at x = 20.
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, QPoint(rect.left() - 10, rect.center().y()));
        drive();
    }

    bool rowExpanded(const QString &key) const { return tree()->isExpanded(tree()->pageModel()->indexOf(key)); }

    // Runs the entry of a row's context menu.
    void chooseMenu(const QString &key, const QString &label)
    {
        const QList<DesktopContextMenuItem> items = view->menuItems(key);
        // The list is a local copy, so the chosen entry stays valid while its action and drive()
        // change the tree. The first entry with the label is taken.
        for (const auto &item : items) {
            if (item.label == label) {
                item.onPressed();
                drive();
                return;
            }
        }
        ADD_FAILURE() << "no entry " << label.toStdString();
    }

    // Dividers become "-", so an expected list also fixes where the groups of the menu are
    // separated.
    QStringList menuLabels(const QList<DesktopContextMenuItem> &items) const
    {
        QStringList labels;
        for (const auto &item : items)
            labels.append(item.isDivider() ? QStringLiteral("-") : item.label);
        return labels;
    }

    void confirmDialog()
    {
        QWidget *top = host->topDialog();
        ASSERT_NE(top, nullptr);
        // Found by object name, which keeps the helper independent of the button's text and
        // language.
        auto *confirm = top->findChild<QAbstractButton *>(QStringLiteral("confirmConfirm"));
        ASSERT_NE(confirm, nullptr);
        confirm->click();
        drive();
    }

    // Toasts go by on the hand-driven clock: each one shown is noted.
    void noteToast()
    {
        auto *shown = qobject_cast<StyledToast *>(host->currentToast());
        // This is polled, so a toast still on show must not be noted twice. lastToast is a
        // QPointer and turns null when its toast is destroyed, so a new toast at the same address
        // still counts as new.
        if (shown && shown != lastToast) {
            lastToast = shown;
            toasts.append(shown->message());
        }
    }
    // The latest toast shown.
    QString toast()
    {
        // Picks up a toast shown since the last drive() before the newest message is read; with
        // none so far the result is an empty string.
        noteToast();
        return toasts.isEmpty() ? QString() : toasts.last();
    }

    // Puts the pointer on a row (again: an overlay that showed took the hover away).
    void hover(const QString &key)
    {
        // The pointer itself moves too: on a real display its own events follow.
        const QRect row = tree()->rowRect(key);
        ASSERT_TRUE(row.isValid() && tree()->viewport()->rect().contains(row.center())) << key.toStdString();
        const QPoint at = row.center();
        // Leaves for the corner first, so that arriving at the row is a fresh move even if the
        // pointer was already there.
        QTest::mouseMove(tree()->viewport(), QPoint(1, 1));
        QCursor::setPos(tree()->viewport()->mapToGlobal(at));
        // Gives the events of the moved cursor time to arrive, so that the simulated move after it
        // has the last word.
        QTest::qWait(20);
        QTest::mouseMove(tree()->viewport(), at);
    }

    // Messages pile up in order over the whole test, so an earlier toast can still be found after
    // a later one.
    QStringList toasts;
    QPointer<QWidget> lastToast;
    double savedMotion = 1.0;
    QString defaultNotebookName;
    bool online = true;
    bool marathon = false;
    // SetUp hands this object to the writing bloc, so a test scripts it by changing its fields;
    // assigning a new pointer afterwards would not reach the bloc.
    std::shared_ptr<ScriptedFetchPage> fetchPage = std::make_shared<ScriptedFetchPage>();
    std::unique_ptr<WritingBloc> writing;
    std::unique_ptr<QWidget> window;
    // Plain pointers to widgets set up inside the window, not to be used once it has been reset.
    PageTreeView *view = nullptr;
    DesktopContextMenuOverlay *menus = nullptr;
    OverlayHost *host = nullptr;
};
