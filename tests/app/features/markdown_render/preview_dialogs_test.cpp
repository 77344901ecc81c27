// The viewing dialogs as the writing screen opens them: the markdown preview of the
// open page, its saved versions (pager and restore) and the link behaviour of rendered
// markdown.
#include "../writing/pages/writing_screen_fixture.h"

#include "app/core/platform/platform_layers.h"
#include "app/features/editor/rozedizeru/text_editing_controller.h"
#include "app/features/markdown_render/dialogs/content_snapshot_dialog.h"
#include "app/features/markdown_render/dialogs/image_preview_dialog.h"
#include "app/features/markdown_render/dialogs/markdown_preview_dialog.h"
#include "app/features/markdown_render/dialogs/preview_dialogs.h"
#include "app/features/markdown_render/markdown_render.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/overlay/confirm_dialog.h"
#include "app/widgets/overlay/snack_button.h"
#include "app/widgets/overlay/motion.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "app/widgets/placeholder/loading_indicator.h"
#include "fakes/ui/fake_platform_layers.h"
#include "fakes/ui/fake_window_layers.h"

#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocumentFragment>
#include <QVariantAnimation>

using namespace writingtree;

namespace {

class PreviewDialogsTest : public WritingScreenFixture {
protected:
    void SetUp() override
    {
        WritingScreenFixture::SetUp();
        preview_dialogs::registerFactories();
        launcher = std::make_shared<FakeUrlLauncher>();
        PlatformLayers::install(PlatformLayers{
            .os = std::make_shared<FakePlatformOs>(),
            .appearance = std::make_shared<FakeSystemAppearance>(),
            .urlLauncher = launcher,
            .processExit = std::make_shared<FakeProcessExit>(),
            .windowManager = std::make_shared<FakeWindowManager>(),
            .hotKey = std::make_shared<FakeSystemHotKey>(),
            .tray = std::make_shared<FakeTrayService>(),
        });
        story = putStory(QString());
        page = putPage(story.id, {.title = QStringLiteral("Notes"), .content = QStringLiteral("Today's words")});
    }
    void TearDown() override
    {
        UiFactories::markdownPreviewDialog.clear();
        UiFactories::contentSnapshotDialog.clear();
        UiFactories::imagePreviewDialog.clear();
        WritingScreenFixture::TearDown();
        PlatformLayers::reset();
    }

    // Stores versions oldest first, a minute apart.
    void addVersions(const QStringList &titles)
    {
        for (const QString &title : titles) {
            clock->advanceMs(60000);
            ASSERT_TRUE(awaitTask(pageReposity->addVersion(page.id, title, QStringLiteral("text of ") + title)).success);
        }
    }
    void click(const char *name)
    {
        auto *button = window->findChild<QAbstractButton *>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isVisibleTo(window.get())) << name;
        QTest::mouseClick(button, Qt::LeftButton);
        drive();
    }
    ContentSnapshotDialog *versions() const { return qobject_cast<ContentSnapshotDialog *>(host->dialogAt(0)); }
    QString indicator() const
    {
        const auto *label = versions()->findChild<QLabel *>(QStringLiteral("snapshotIndicator"));
        return label ? QTextDocumentFragment::fromHtml(label->text()).toPlainText() : QString();
    }
    // The title on the card in the middle.
    QString shownTitle() const
    {
        for (auto *card : versions()->findChildren<ContentVersionCard *>())
            if (card->property("pagerOffset").toInt() == 0)
                return card->findChild<QLabel *>(QStringLiteral("versionTitle"))->text();
        return {};
    }
    ConfirmDialog *confirmation() const { return qobject_cast<ConfirmDialog *>(host->topDialog()); }

    std::shared_ptr<FakeUrlLauncher> launcher;
    Story story;
    Page page;
};

}  // namespace

TEST_F(PreviewDialogsTest, ThePagerNumbersTheVersionsNewestFirstAndWrapsAround)
{
    addVersions({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    open();
    auto *history = window->findChild<QAbstractButton *>(QStringLiteral("historyButton"));
    ASSERT_NE(history, nullptr);
    QTest::mouseClick(history, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_NE(versions(), nullptr);
    // The list is read first, then shown after its pause.
    EXPECT_TRUE(versions()->isLoading());
    EXPECT_TRUE(versions()->findChild<LoadingIndicator *>(QStringLiteral("snapshotLoading"))->isVisibleTo(window.get()));
    drive();
    ASSERT_FALSE(versions()->isLoading());
    EXPECT_FALSE(versions()->findChild<LoadingIndicator *>(QStringLiteral("snapshotLoading"))->isVisibleTo(window.get()));

    struct Step {
        const char *press;  // "" for the opening
        const char *indicator;
        const char *title;
    } steps[] = {
        {"", "1 / 3", "three"},
        {"snapshotBack", "3 / 3", "one"},     // before the first comes the last
        {"snapshotForward", "1 / 3", "three"},  // and after the last the first
        {"snapshotForward", "2 / 3", "two"},
        {"snapshotForward", "3 / 3", "one"},
        {"snapshotForward", "1 / 3", "three"},
    };
    for (const Step &step : steps) {
        if (*step.press)
            click(step.press);
        EXPECT_EQ(indicator(), QString::fromLatin1(step.indicator)) << step.press;
        EXPECT_EQ(shownTitle(), QString::fromLatin1(step.title)) << step.press;
        EXPECT_EQ(versions()->indicatorText(), QString::fromLatin1(step.indicator));
    }
    // The card shows the version's time and its text rendered.
    const auto *date = versions()->findChild<QLabel *>(QStringLiteral("versionDate"));
    ASSERT_NE(date, nullptr);
    EXPECT_TRUE(date->text().startsWith(QStringLiteral("2024-05-01 09:3"))) << date->text().toStdString();
}

TEST_F(PreviewDialogsTest, RestoringAVersionSavesItIntoThePageAndClosesBothDialogs)
{
    addVersions({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    open();
    click("historyButton");
    click("snapshotForward");
    ASSERT_EQ(versions()->indicatorText(), QStringLiteral("2 / 3"));

    // Cancelling keeps the dialog on its card and the page as it was.
    click("snapshotRestore");
    ASSERT_NE(confirmation(), nullptr);
    EXPECT_EQ(confirmation()->message(), VeluLocalizations().confirmRestore());
    QTest::mouseClick(confirmation()->cancelButton(), Qt::LeftButton);
    drive();
    ASSERT_EQ(host->dialogCount(), 1);
    EXPECT_EQ(versions()->indicatorText(), QStringLiteral("2 / 3"));
    EXPECT_EQ(title()->text(), QStringLiteral("Notes"));

    click("snapshotRestore");
    ASSERT_NE(confirmation(), nullptr);
    QTest::mouseClick(confirmation()->confirmButton(), Qt::LeftButton);
    drive();
    EXPECT_EQ(host->dialogCount(), 0) << "the confirmation and the versions dialog are both closed";
    EXPECT_TRUE(toasts.contains(VeluLocalizations().restoreSuccess())) << toasts.join(',').toStdString();
    // The second newest version, saved and shown again in the editor.
    const auto stored = awaitTask(pageReposity->get(page.id));
    ASSERT_TRUE(stored.data);
    EXPECT_EQ(stored.data->title, QStringLiteral("two"));
    EXPECT_EQ(stored.data->content, QStringLiteral("text of two"));
    EXPECT_EQ(title()->text(), QStringLiteral("two"));
    EXPECT_EQ(screen->editor()->getContent(), QStringLiteral("text of two"));
}

TEST_F(PreviewDialogsTest, APageWithoutVersionsHasNothingToRestore)
{
    open();
    click("historyButton");
    ASSERT_NE(versions(), nullptr);
    EXPECT_TRUE(versions()->versions().isEmpty());
    const auto *text = versions()->findChild<QLabel *>(QStringLiteral("snapshotEmptyText"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isVisibleTo(window.get()));
    EXPECT_EQ(text->text(), VeluLocalizations().noSnapshot());
    EXPECT_EQ(versions()->findChild<QWidget *>(QStringLiteral("snapshotPager")), nullptr);

    QTest::mouseClick(versions()->findChild<QAbstractButton *>(QStringLiteral("snapshotRestore")), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(host->dialogCount(), 1) << "no confirmation opens";
    const auto *shown = qobject_cast<StyledToast *>(host->currentToast());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->message(), VeluLocalizations().noRestoreContent());
    EXPECT_EQ(shown->type(), ToastType::success);
    drive();

    click("snapshotClose");
    EXPECT_EQ(host->dialogCount(), 0);
}

TEST_F(PreviewDialogsTest, ClosingTheVersionsWhileTheyLoadEndsTheLoadQuietly)
{
    addVersions({QStringLiteral("one")});
    open();
    auto *history = window->findChild<QAbstractButton *>(QStringLiteral("historyButton"));
    QTest::mouseClick(history, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(host->dialogCount(), 1);
    StyledDialog::dismiss();
    drive();  // the pause ends after the dialog is gone
    EXPECT_EQ(host->dialogCount(), 0);
}

TEST_F(PreviewDialogsTest, ThePreviewShowsThePageTitleAndItsTextRendered)
{
    open();
    ASSERT_TRUE(screen->editor());
    title()->setText(QStringLiteral("Chapter 1"));
    screen->editor()->controller()->setText(QStringLiteral("# Heading\n\nbody #tag"));
    // The tool-column button and the preview key open the same preview.
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "Ctrl+Alt+P" : "preview button");
        if (byKey) {
            field()->setFocus();
            QTest::keySequence(field(), QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_P)));
            drive();
        } else {
            click("previewButton");
        }
        auto *preview = qobject_cast<MarkdownPreviewDialog *>(host->topDialog());
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(host->dialogCount(), 1);
        EXPECT_EQ(preview->titleLabel()->text(), QStringLiteral("Chapter 1"));
        EXPECT_TRUE(preview->titleLabel()->isVisibleTo(preview));
        EXPECT_EQ(preview->render()->markdown(), QStringLiteral("# Heading\n\nbody #tag"));
        EXPECT_EQ(preview->width(), MarkdownPreviewDialog::sheetWidth);
        const QString html = preview->render()->toHtml();
        EXPECT_TRUE(html.contains(QLatin1String("Heading")));
        EXPECT_TRUE(html.contains(QLatin1String("$$tag")));
        // The render is as tall as its text: the sheet scrolls, not the render.
        EXPECT_EQ(preview->render()->verticalScrollBar()->maximum(), 0);
        EXPECT_GT(preview->render()->height(), 20);
        host->dismissAllDialogs();
        drive();
    }
}

TEST_F(PreviewDialogsTest, AnEmptyTitleShowsNothingButKeepsTheSpaceBeforeTheText)
{
    open();
    QWidget *content = UiFactories::markdownPreviewDialog.make(QString(), QStringLiteral("words"));
    StyledDialog::show(content);
    drive();
    auto *preview = qobject_cast<MarkdownPreviewDialog *>(content);
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(preview->titleLabel()->isVisibleTo(preview));
    const int top = preview->render()->mapTo(preview->scrollArea()->widget(), QPoint(0, 0)).y();
    EXPECT_EQ(top, 2 * MarkdownPreviewDialog::padding) << "the padding and the 24 px space";
}

TEST_F(PreviewDialogsTest, RenderedLinksOpenOnlyWebAndMailAddresses)
{
    MarkdownRender render(QStringLiteral("text"));
    struct Case {
        const char *href;
        bool opened;
    } cases[] = {
        {"$$plot", false},  // a tag link
        {"$$%E4%BA%BA%E7%89%A9", false},
        {"https://example.com/a?b=1", true},
        {"http://example.com", true},
        {"mailto:someone@example.com", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"velumark-unknown://do-something", false},
        {"notes/chapter.md", false},
        {"", false},
    };
    for (const Case &c : cases) {
        launcher->opened.clear();
        Q_EMIT render.anchorClicked(QUrl(QString::fromLatin1(c.href)));
        EXPECT_EQ(launcher->opened.size(), c.opened ? 1 : 0) << c.href;
        if (c.opened && !launcher->opened.isEmpty())
            EXPECT_EQ(launcher->opened.first(), QUrl(QString::fromLatin1(c.href))) << c.href;
    }
}

TEST_F(PreviewDialogsTest, TheRenderReadsNoLocalFileOrRelativeAddress)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString picture = dir.filePath(QStringLiteral("cat.png"));
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));
    MarkdownRender render(QStringLiteral("![a](cat.png) ![b](%1)").arg(QUrl::fromLocalFile(picture).toString()));
    render.setSearchPaths({dir.path()});
    QTextBrowser &browser = render;
    EXPECT_TRUE(browser.loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(picture)).isNull());
    EXPECT_TRUE(browser.loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("cat.png"))).isNull());
    EXPECT_TRUE(browser.loadResource(QTextDocument::StyleSheetResource, QUrl(QStringLiteral("cat.png"))).isNull());
    EXPECT_TRUE(browser.loadResource(QTextDocument::HtmlResource, QUrl::fromLocalFile(picture)).isNull());
    // Our own fallback picture is the one local picture it draws.
    EXPECT_FALSE(browser.loadResource(QTextDocument::ImageResource,
                                      QUrl(QStringLiteral("qrc:/assets/imgs/ginger-cat-sleep.png")))
                     .isNull());
    EXPECT_EQ(render.pendingImageCount(), 0) << "nothing was fetched";
}

// A quick drag let go keeps the picture moving the same way, slowing over 600 ms; a
// slow drag, or one held still before the release, stops where it was let go.
TEST_F(PreviewDialogsTest, AQuickDragFlingsThePicture)
{
    open();
    StyledDialog::show(UiFactories::imagePreviewDialog.make(QStringLiteral("file:///none.png")));
    drive();
    auto *dialog = qobject_cast<ImagePreviewDialog *>(host->topDialog());
    ASSERT_NE(dialog, nullptr);
    ImageZoomView *view = dialog->view();
    QImage large(3000, 2000, QImage::Format_RGB32);
    large.fill(Qt::darkCyan);
    view->setImage(large);
    view->zoomBy(3, QRectF(view->rect()).center(), false);
    const QPointF start = QRectF(view->rect()).center();
    const auto send = [view](QEvent::Type type, QPointF at, quint64 ms) {
        QMouseEvent event(type, at, view->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        event.setTimestamp(ms);
        QCoreApplication::sendEvent(view, &event);
    };
    // dx pixels every 10 ms for 50 ms, then the release `still` ms after the last move.
    const auto drag = [&](qreal dx, quint64 still) {
        view->setImage(large);
        view->zoomBy(3, start, false);
        quint64 t = 1000;
        send(QEvent::MouseButtonPress, start, t);
        QPointF at = start;
        for (int i = 0; i < 5; ++i) {
            at += QPointF(dx, 0);
            t += 10;
            send(QEvent::MouseMove, at, t);
        }
        const QPointF released = view->pan();
        send(QEvent::MouseButtonRelease, at, t + still);
        return view->pan().x() - released.x();
    };
    // 20 px in 10 ms is 2000 px a second: a quarter second's reach, 500 px.
    EXPECT_NEAR(drag(-20, 0), -500, 1);
    EXPECT_NEAR(drag(20, 5), 500, 1);
    EXPECT_EQ(drag(0.5, 0), 0) << "50 px a second is no fling";
    EXPECT_EQ(drag(-20, ImageZoomView::stillMs + 1), 0) << "held still before the release";

    // The glide runs over its configured time, and a press catches it.
    Motion::scale = 1;
    drag(-20, 0);
    Motion::scale = 0;
    ASSERT_NE(view->fling(), nullptr);
    EXPECT_EQ(view->fling()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(view->fling()->duration(), ImageZoomView::flingMs);
    EXPECT_EQ(ImageZoomView::flingMs, 600);
    send(QEvent::MouseButtonPress, start, 5000);
    EXPECT_EQ(view->fling()->state(), QAbstractAnimation::Stopped);
    send(QEvent::MouseButtonRelease, start, 5001);
}

TEST_F(PreviewDialogsTest, TheImagePreviewZoomsWithinItsBoundsAndCloses)
{
    open();
    StyledDialog::show(UiFactories::imagePreviewDialog.make(QStringLiteral("file:///etc/passwd")));
    drive();
    auto *dialog = qobject_cast<ImagePreviewDialog *>(host->topDialog());
    ASSERT_NE(dialog, nullptr);
    // Not a web address: nothing is read, the failure look shows, the button still closes.
    EXPECT_EQ(dialog->view()->status(), ImageZoomView::Status::failed);

    QImage large(3000, 2000, QImage::Format_RGB32);
    large.fill(Qt::darkCyan);
    dialog->view()->setImage(large);
    ImageZoomView *view = dialog->view();
    EXPECT_DOUBLE_EQ(view->zoom(), 1.0);
    EXPECT_EQ(view->imageRect().center().toPoint(), QRectF(view->rect()).center().toPoint()) << "centred";
    EXPECT_LE(view->imageRect().width(), view->width() + 0.5) << "fitted into the view";

    const QPointF middle = QRectF(view->rect()).center();
    for (int i = 0; i < 30; ++i) {
        QWheelEvent wheel(middle, view->mapToGlobal(middle), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view, &wheel);
    }
    EXPECT_DOUBLE_EQ(view->zoom(), ImageZoomView::maxZoom);
    // A pinch may stretch past the bounds, then springs back when it ends.
    view->zoomBy(10, middle, true);
    EXPECT_DOUBLE_EQ(view->zoom(), ImageZoomView::maxOvershoot);
    view->settle();
    EXPECT_DOUBLE_EQ(view->zoom(), ImageZoomView::maxZoom);
    view->zoomBy(0.01, middle, true);
    EXPECT_DOUBLE_EQ(view->zoom(), ImageZoomView::minOvershoot);
    view->settle();
    EXPECT_DOUBLE_EQ(view->zoom(), ImageZoomView::minZoom);

    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    drive();
    EXPECT_EQ(host->dialogCount(), 0);
}
