// The viewing dialogs as the writing screen opens them: the markdown preview of the
// open page, its saved versions (pager and restore) and the link behaviour of rendered
// markdown.
#include "app/features/writing/writing_fixture.h"

#include "app/core/platform/platform_layers.h"
#include "app/features/editor/rozedizeru/text_editing_controller.h"
#include "app/features/markdown_render/dialogs/content_snapshot_dialog.h"
#include "app/features/markdown_render/dialogs/image_preview_dialog.h"
#include "app/features/markdown_render/dialogs/markdown_preview_dialog.h"
#include "app/features/markdown_render/dialogs/preview_dialogs.h"
#include "app/features/markdown_render/markdown_css.h"
#include "app/features/markdown_render/markdown_html.h"
#include "app/features/markdown_render/markdown_render.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/overlay/confirm_dialog.h"
#include "app/widgets/overlay/snack_button.h"
#include "app/widgets/overlay/motion.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "app/widgets/placeholder/loading_indicator.h"
#include "fakes/ui/fake_platform_layers.h"
#include "fakes/ui/fake_window_layers.h"
#include "support/cpu_bounds.h"
#include "support/ui/picture_server.h"

#include <QAbstractTextDocumentLayout>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextList>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocumentFragment>
#include <QVariantAnimation>
#include <QTextTable>
#include <QThreadPool>

#include <ctime>
#include <functional>
#include <memory>

using namespace writingtree;

namespace {

double previewThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// What a document reads as, block by block: its text and format, the list and table
// cell it is in, and each run of text with its format. Two documents that read the same
// give equal lists.
struct PreviewBlockReading {
    QString text;
    QTextBlockFormat format;
    QTextFormat list;
    QTextFormat table;
    QTextFormat cell;
    QList<std::pair<QString, QTextCharFormat>> runs;
    bool operator==(const PreviewBlockReading &) const = default;
};

QList<PreviewBlockReading> previewReading(QTextDocument *document)
{
    QList<PreviewBlockReading> reading;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        PreviewBlockReading b{block.text(), block.blockFormat(), {}, {}, {}, {}};
        if (block.textList())
            b.list = block.textList()->format();
        if (QTextTable *table = QTextCursor(block).currentTable()) {
            b.table = table->format();
            b.cell = table->cellAt(block.position()).format();
        }
        for (auto it = block.begin(); !it.atEnd(); ++it)
            b.runs.append({it.fragment().text(), it.fragment().charFormat()});
        reading.append(std::move(b));
    }
    return reading;
}

// Where the first link of a rendered document starts; -1 without one.
int previewAnchorPosition(QTextDocument *document)
{
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor())
                return it.fragment().position();
    return -1;
}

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
    // The title on the card at `offset` from the middle (-1 the left neighbour), when that
    // card is shown whole inside the dialog; empty otherwise.
    QString shownTitle(int offset = 0) const
    {
        const QRect dialog = versions()->rect();
        for (auto *card : versions()->findChildren<ContentVersionCard *>()) {
            if (card->property("pagerOffset").toInt() != offset || !card->isVisibleTo(versions()))
                continue;
            const QRect place(card->mapTo(versions(), QPoint(0, 0)), card->size());
            if (!dialog.contains(place) || place.width() < 40)
                return QStringLiteral("(cut: %1,%2 %3x%4)").arg(place.x()).arg(place.y()).arg(place.width()).arg(place.height());
            return card->findChild<QLabel *>(QStringLiteral("versionTitle"))->text();
        }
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
        // The neighbours beside it: where back and forward go.
        const char *left;
        const char *right;
    } steps[] = {
        {"", "1 / 3", "three", "one", "two"},
        {"snapshotBack", "3 / 3", "one", "two", "three"},     // before the first comes the last
        {"snapshotForward", "1 / 3", "three", "one", "two"},  // and after the last the first
        {"snapshotForward", "2 / 3", "two", "three", "one"},
        {"snapshotForward", "3 / 3", "one", "two", "three"},
        {"snapshotForward", "1 / 3", "three", "one", "two"},
    };
    for (const Step &step : steps) {
        if (*step.press)
            click(step.press);
        EXPECT_EQ(indicator(), QString::fromLatin1(step.indicator)) << step.press;
        EXPECT_EQ(shownTitle(), QString::fromLatin1(step.title)) << step.press;
        EXPECT_EQ(shownTitle(-1), QString::fromLatin1(step.left)) << step.press;
        EXPECT_EQ(shownTitle(1), QString::fromLatin1(step.right)) << step.press;
        EXPECT_EQ(versions()->indicatorText(), QString::fromLatin1(step.indicator));
    }
    // The card shows the version's time and its text rendered.
    const auto *date = versions()->findChild<QLabel *>(QStringLiteral("versionDate"));
    ASSERT_NE(date, nullptr);
    EXPECT_TRUE(date->text().startsWith(QStringLiteral("2024-05-01 09:3"))) << date->text().toStdString();
}

// A turn of the versions moves the cards already there: only the version coming in is
// rendered; the middle card shows its whole text, the neighbours only the start of
// theirs (nothing read on the worker or laid out in slices for them).
TEST_F(PreviewDialogsTest, TurningTheVersionsRendersOnlyTheVersionComingIn)
{
    QStringList texts;
    for (int v = 0; v < 4; ++v) {
        QString text = QStringLiteral("# Version %1\n\n").arg(v);
        for (int i = 0; text.size() < 40000; ++i)
            text += QStringLiteral("Paragraph %1 of version %2.\n\n").arg(i).arg(v);
        text += QStringLiteral("The end of version %1.").arg(v);
        texts << text;
        clock->advanceMs(60000);
        ASSERT_TRUE(awaitTask(pageReposity->addVersion(page.id, QStringLiteral("v%1").arg(v), text)).success);
    }
    open();
    click("historyButton");
    ASSERT_EQ(versions()->versions().size(), 4);
    // The renders of the cards shown, by their place.
    const auto shownRenders = [this] {
        std::map<int, MarkdownRender *> renders;
        for (auto *card : versions()->findChildren<ContentVersionCard *>())
            if (card->isVisibleTo(versions()))
                renders[card->property("pagerOffset").toInt()] = card->render();
        return renders;
    };
    const auto middleFilledIn = [&] {
        QDeadlineTimer deadline(20000);
        while (!shownRenders().at(0)->isComplete() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        return shownRenders().at(0)->isComplete();
    };
    ASSERT_TRUE(middleFilledIn());
    for (const char *press : {"snapshotForward", "snapshotForward", "snapshotBack", "snapshotForward", "snapshotForward"}) {
        SCOPED_TRACE(press);
        std::vector<QPointer<MarkdownRender>> before;
        for (const auto &[offset, render] : shownRenders())
            before.emplace_back(render);
        click(press);
        const std::map<int, MarkdownRender *> after = shownRenders();
        ASSERT_EQ(after.size(), 3u);
        int made = 0;
        for (const auto &[offset, render] : after)
            made += std::none_of(before.cbegin(), before.cend(), [render](const auto &old) { return old == render; }) ? 1 : 0;
        EXPECT_EQ(made, 1) << "one version comes in";
        const int shown = versions()->currentIndex();
        for (const auto &[offset, render] : after) {
            // Newest first: the card at `offset` shows the version that many further on.
            const QString &text = texts.at(3 - (shown + offset + 4) % 4);
            EXPECT_EQ(render->markdown(), text) << offset;
            if (offset == 0)
                continue;
            EXPECT_EQ(render->extent(), MarkdownRender::Extent::firstScreen) << offset;
            EXPECT_FALSE(render->isComplete()) << offset;
            EXPECT_LT(render->document()->characterCount(), MarkdownRender::firstScreenBytes) << offset;
            EXPECT_TRUE(render->toPlainText().startsWith(text.section(QLatin1Char('\n'), 0, 0).mid(2))) << offset;
        }
        EXPECT_EQ(after.at(0)->extent(), MarkdownRender::Extent::whole);
        ASSERT_TRUE(middleFilledIn());
        EXPECT_TRUE(after.at(0)->toPlainText().trimmed().endsWith(texts.at(3 - shown).section(QLatin1Char('\n'), -1)));
        // The neighbours are still only their starts.
        for (const auto &[offset, render] : shownRenders())
            if (offset != 0)
                EXPECT_LT(render->document()->characterCount(), MarkdownRender::firstScreenBytes) << offset;
    }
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

// A sentence typed within the minute of the newest version is in no version yet: the
// restore keeps it as the newest one, from which it is restored again.
TEST_F(PreviewDialogsTest, ARestoreCanBeTakenBackFromTheVersions)
{
    addVersions({QStringLiteral("one"), QStringLiteral("two")});
    open();
    clock->advanceMs(20000);
    field()->setFocus();
    field()->moveCursor(QTextCursor::End);
    QTest::keyClicks(field(), QStringLiteral(" A new sentence."));
    click("historyButton");
    ASSERT_EQ(versions()->versions().size(), 2);
    click("snapshotRestore");
    ASSERT_NE(confirmation(), nullptr);
    QTest::mouseClick(confirmation()->confirmButton(), Qt::LeftButton);
    drive();
    ASSERT_EQ(screen->editor()->getContent(), QStringLiteral("text of two"));
    // The editor area before the restore goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    click("historyButton");
    ASSERT_EQ(versions()->versions().size(), 3);
    EXPECT_EQ(versions()->indicatorText(), QStringLiteral("1 / 3"));
    EXPECT_EQ(shownTitle(), QStringLiteral("Notes"));
    click("snapshotRestore");
    ASSERT_NE(confirmation(), nullptr);
    QTest::mouseClick(confirmation()->confirmButton(), Qt::LeftButton);
    drive();
    EXPECT_EQ(title()->text(), QStringLiteral("Notes"));
    EXPECT_EQ(screen->editor()->getContent(), QStringLiteral("Today's words A new sentence."));
    EXPECT_EQ(awaitTask(pageReposity->get(page.id)).data->content, QStringLiteral("Today's words A new sentence."));
}

// A restore that cannot keep the page's text first (its edits cannot be written) is not
// made, and the toast says so instead of a success.
TEST_F(PreviewDialogsTest, ARestoreThatCannotKeepThePageIsRefusedWithAFailToast)
{
    addVersions({QStringLiteral("one")});
    open();
    field()->setFocus();
    field()->moveCursor(QTextCursor::End);
    QTest::keyClicks(field(), QStringLiteral(" Unsaved."));
    updates->failing = true;
    // drive() would never end while the failing save keeps retrying: time is passed by hand.
    const auto press = [this](const char *name) {
        auto *button = window->findChild<QAbstractButton *>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
        for (int i = 0; i < 4; ++i)
            pass(std::chrono::milliseconds(500));
    };
    press("historyButton");
    ASSERT_NE(versions(), nullptr);
    press("snapshotRestore");
    ASSERT_NE(confirmation(), nullptr);
    QTest::mouseClick(confirmation()->confirmButton(), Qt::LeftButton);
    for (int i = 0; i < 4; ++i)
        pass(std::chrono::milliseconds(500));
    EXPECT_TRUE(toasts.contains(VeluLocalizations().restoreFail())) << toasts.join(',').toStdString();
    EXPECT_FALSE(toasts.contains(VeluLocalizations().restoreSuccess())) << toasts.join(',').toStdString();
    EXPECT_EQ(screen->editor()->getContent(), QStringLiteral("Today's words Unsaved."));
    updates->failing = false;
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

// A click on a rendered link reaches the launcher with the address as the page wrote it,
// encoded characters kept; an address no click opens is not drawn as a link at all.
TEST_F(PreviewDialogsTest, RenderedLinksOpenOnlyWebAndMailAddresses)
{
    struct Case {
        const char *destination;  // as written in the page
        const char *opened;       // what the launcher gets, encoded; null: refused
    } cases[] = {
        {"https://example.com/a%20b", "https://example.com/a%20b"},
        {"https://example.com/%E4%B8%AD%E6%96%87", "https://example.com/%E4%B8%AD%E6%96%87"},
        {"<https://example.com/中文 页>", "https://example.com/%E4%B8%AD%E6%96%87%20%E9%A1%B5"},
        {"https://example.com/find?q=a%20b&lang=zh", "https://example.com/find?q=a%20b&lang=zh"},
        {"https://example.com/page#part%202", "https://example.com/page#part%202"},
        {"http://example.com", "http://example.com"},
        {"mailto:someone@example.com", "mailto:someone@example.com"},
        {"javascript:alert(1)", nullptr},
        {"file:///etc/passwd", nullptr},
        {"ftp://example.com/file", nullptr},
        {"velumark-unknown://do-something", nullptr},
        {"notes/chapter.md", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.destination);
        launcher->opened.clear();
        MarkdownRender render(QStringLiteral("see [the link](%1) here").arg(QString::fromUtf8(c.destination)));
        render.resize(400, render.height());
        render.show();
        QCoreApplication::processEvents();
        const int at = previewAnchorPosition(render.document());
        if (!c.opened) {
            EXPECT_LT(at, 0) << "drawn as plain text";
            Q_EMIT render.anchorClicked(QUrl(QString::fromUtf8(c.destination)));
            EXPECT_TRUE(launcher->opened.isEmpty());
            continue;
        }
        ASSERT_GE(at, 0) << "drawn as a link";
        QTextCursor cursor(render.document());
        cursor.setPosition(at + 1);
        QTest::mouseClick(render.viewport(), Qt::LeftButton, {}, render.cursorRect(cursor).center());
        ASSERT_EQ(launcher->opened.size(), 1);
        EXPECT_EQ(launcher->opened.first().toString(QUrl::FullyEncoded), QString::fromUtf8(c.opened));
    }
    // Tag links do nothing.
    for (const char *tag : {"$$plot", "$$%E4%BA%BA%E7%89%A9"}) {
        MarkdownRender render(QStringLiteral("text"));
        Q_EMIT render.anchorClicked(QUrl(QString::fromLatin1(tag)));
        EXPECT_TRUE(launcher->opened.isEmpty()) << tag;
    }
}

// Forty levels of e-mail quoting lay out at once and draw a bar per level (up to the
// deepest drawn) beside the indented text.
TEST_F(PreviewDialogsTest, DeeplyNestedQuotesLayOutAtOnceWithABarPerLevel)
{
    QString markdown;
    for (int level = 1; level <= 40; ++level)
        markdown += QString(QStringLiteral("> ")).repeated(level) + QStringLiteral("level %1\n").arg(level);
    QElapsedTimer clock;
    clock.start();
    MarkdownRender render(markdown);
    render.resize(560, render.height());
    render.show();
    QCoreApplication::processEvents();
    const qreal height = render.document()->size().height();
    QImage picture = render.grab().toImage();
    EXPECT_LT(clock.elapsed(), 5000) << "nested tables took seconds per level";
    EXPECT_GT(height, 40 * 10);

    const MarkdownQuoteBar bar = markdownQuoteBar(render.styleSheetUsed());
    ASSERT_GT(bar.width, 0);
    // The last line is quoted forty times: every drawn level has its bar, the text
    // starts after the deepest.
    const QTextBlock last = render.document()->lastBlock();
    const QRectF line = render.document()->documentLayout()->blockBoundingRect(last);
    EXPECT_EQ(last.text().trimmed(), QStringLiteral("level 40"));
    EXPECT_DOUBLE_EQ(last.blockFormat().leftMargin(), markdown_html::maxQuoteDepth * bar.indent);
    const int y = int(line.center().y());
    for (int level = 0; level < markdown_html::maxQuoteDepth; ++level) {
        EXPECT_EQ(picture.pixelColor(int(level * bar.indent + bar.width / 2), y), bar.color) << level;
        EXPECT_NE(picture.pixelColor(int(level * bar.indent + bar.width + 2), y), bar.color) << level;
    }
    // The first line is quoted once.
    const QRectF first = render.document()->documentLayout()->blockBoundingRect(render.document()->firstBlock());
    EXPECT_EQ(picture.pixelColor(int(bar.width / 2), int(first.center().y())), bar.color);
    EXPECT_NE(picture.pixelColor(int(bar.indent + bar.width / 2), int(first.center().y())), bar.color);
}

// A long page shows its first screen at once; the rest comes in a moment later, while
// the event loop goes on answering (a close meanwhile included).
TEST_F(PreviewDialogsTest, ALongPageFillsInWhileTheDialogAnswers)
{
    QString content;
    for (int i = 0; i < 3000; ++i)
        content += QStringLiteral("Paragraph %1 of a long chapter, with #tag and *emphasis* in it.\n\n").arg(i);
    content += QStringLiteral("> a quote near the end\n\nThe last words.");
    open();
    QWidget *made = UiFactories::markdownPreviewDialog.make(QStringLiteral("Long"), content);
    StyledDialog::show(made);
    auto *preview = qobject_cast<MarkdownPreviewDialog *>(made);
    ASSERT_NE(preview, nullptr);
    MarkdownRender *render = preview->render();
    EXPECT_FALSE(render->isComplete());
    EXPECT_TRUE(render->toPlainText().startsWith(QStringLiteral("Paragraph 0 of a long chapter")));
    EXPECT_FALSE(render->toPlainText().contains(QStringLiteral("The last words.")));
    const QFont firstFont = QTextCursor(render->document()->findBlockByNumber(1)).charFormat().font();

    QSignalSpy completed(render, &MarkdownRender::completed);
    EXPECT_TRUE(completed.wait(20000));
    ASSERT_TRUE(render->isComplete());
    EXPECT_EQ(completed.size(), 1);
    const QString text = render->toPlainText();
    EXPECT_TRUE(text.trimmed().endsWith(QStringLiteral("a quote near the end\nThe last words.")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nParagraph 2999 of a long chapter, with #tag and emphasis in it.\n")));
    EXPECT_EQ(render->document()->blockCount(), 3002) << "one block a paragraph";
    EXPECT_EQ(QTextCursor(render->document()->findBlockByNumber(1)).charFormat().font(), firstFont)
        << "the whole looks as the first screen did";
    EXPECT_EQ(render->height(), int(std::ceil(render->document()->size().height())));
    EXPECT_EQ(render->verticalScrollBar()->maximum(), 0) << "the sheet scrolls, not the render";
    host->dismissAllDialogs();
    drive();

    // Closed while it fills in.
    StyledDialog::show(UiFactories::markdownPreviewDialog.make(QStringLiteral("Long"), content));
    auto *again = qobject_cast<MarkdownPreviewDialog *>(host->topDialog());
    ASSERT_NE(again, nullptr);
    QPointer<MarkdownRender> filling = again->render();
    QCoreApplication::processEvents();
    ASSERT_FALSE(filling->isComplete());
    // What the event loop is asked while the rest is on its way is answered at once.
    QMetaObject::invokeMethod(host.data(), [] { StyledDialog::dismiss(); }, Qt::QueuedConnection);
    QCoreApplication::processEvents();
    EXPECT_EQ(host->dialogCount(), 0);
    ASSERT_FALSE(filling.isNull());
    EXPECT_FALSE(filling->isComplete());
    drive();
    EXPECT_TRUE(filling.isNull());
}

// A 1 MB page that is one block (a paragraph of single lines, a code block, a list)
// shows a first screen of its start; the rest is read on the worker and laid out in
// slices, no turn of the event loop long, and the document in the end reads as one made
// from the whole HTML at once, text and formats.
TEST_F(PreviewDialogsTest, APageOfOneLongBlockShowsASmallFirstScreenAndEndsAsOneMadeWhole)
{
    const auto repeated = [](const QString &head, const QString &line) {
        QString text = head;
        for (int i = 0; text.size() < 1024 * 1024; ++i)
            text += line.arg(i);
        return text;
    };
    const struct {
        const char *name;
        QString markdown;
        QString start;  // how its first screen begins
    } cases[] = {
        {"a paragraph of single lines", repeated({}, QStringLiteral("Line %1 of one paragraph, with #tag and *emphasis*.\n")),
         QStringLiteral("Line 0 of one paragraph, with #tag and emphasis.\nLine 1 ")},
        {"a code block", repeated(QStringLiteral("```cpp\n"), QStringLiteral("int line%1 = compute(%1) + 1;\n")),
         QStringLiteral("int line0 = compute(0) + 1;\nint line1 ")},
        {"a list", repeated({}, QStringLiteral("- item %1 of one list, with #tag\n")),
         QStringLiteral("item 0 of one list, with #tag\nitem 1 ")},
    };
    open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget *made = UiFactories::markdownPreviewDialog.make(QStringLiteral("One block"), c.markdown);
        StyledDialog::show(made);
        auto *preview = qobject_cast<MarkdownPreviewDialog *>(made);
        ASSERT_NE(preview, nullptr);
        MarkdownRender *render = preview->render();
        EXPECT_FALSE(render->isComplete()) << "the rest comes from the worker";
        EXPECT_LT(render->document()->characterCount(), MarkdownRender::firstScreenBytes)
            << "the first screen is a screen, not the page";
        EXPECT_TRUE(render->toPlainText().trimmed().startsWith(c.start)) << render->toPlainText().left(80).toStdString();

        double longestTurn = 0;
        QDeadlineTimer deadline(60000);
        while (!render->isComplete() && !deadline.hasExpired()) {
            const double start = previewThreadCpuMs();
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 100);
            longestTurn = std::max(longestTurn, previewThreadCpuMs() - start);
        }
        ASSERT_TRUE(render->isComplete());
        // A generous bound a loaded machine holds: laid out in one go, the block took
        // seconds of one turn.
        EXPECT_LT(longestTurn, cpu_bounds::longestTurnMs) << "ms of CPU in the longest turn of the event loop";

        QTextDocument whole;
        whole.setDefaultStyleSheet(render->document()->defaultStyleSheet());
        whole.setDefaultFont(render->document()->defaultFont());
        whole.setHtml(markdown_html::render(c.markdown));
        EXPECT_EQ(render->toPlainText(), whole.toPlainText());
        const QList<PreviewBlockReading> shown = previewReading(render->document());
        const QList<PreviewBlockReading> expected = previewReading(&whole);
        ASSERT_EQ(shown.size(), expected.size());
        for (qsizetype i = 0; i < shown.size(); ++i)
            ASSERT_TRUE(shown.at(i) == expected.at(i)) << "block " << i << ": " << shown.at(i).text.toStdString();
        EXPECT_EQ(render->height(), int(std::ceil(render->document()->size().height())));
        host->dismissAllDialogs();
        drive();
    }
}

// A long text shown to its first screen again while its whole is on its way (read on
// the worker, or laid out in slices) stays at its first screen: what was on its way is
// dropped. Shown whole again it fills in as the first time, and the document read once
// is taken again without a second read.
TEST_F(PreviewDialogsTest, ALongTextShownToItsFirstScreenWhileItFillsInStaysThere)
{
    QString markdown;
    for (int i = 0; i < 3000; ++i)
        markdown += QStringLiteral("Paragraph %1 of a long chapter, with #tag and *emphasis* in it.\n\n").arg(i);
    markdown += QStringLiteral("The last words.");
    for (const bool slicing : {false, true}) {
        SCOPED_TRACE(slicing ? "while laid out in slices" : "while read on the worker");
        // In a scrolling sheet, as the dialogs hold it.
        QScrollArea sheet;
        sheet.setWidgetResizable(true);
        auto *shown = new MarkdownRender(markdown);
        sheet.setWidget(shown);
        sheet.resize(500, 600);
        sheet.show();
        MarkdownRender &render = *shown;
        QSignalSpy completed(&render, &MarkdownRender::completed);
        const int firstScreen = render.document()->characterCount();
        QDeadlineTimer deadline(20000);
        // One pass of the event loop at a time: the overload with a time runs pass after
        // pass for that long, and a fast machine lays the whole out in it.
        while (slicing && render.document()->characterCount() == firstScreen && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        ASSERT_FALSE(render.isComplete());
        ASSERT_EQ(render.document()->characterCount() > firstScreen, slicing);

        render.setExtent(MarkdownRender::Extent::firstScreen);
        EXPECT_EQ(render.extent(), MarkdownRender::Extent::firstScreen);
        EXPECT_EQ(render.document()->characterCount(), firstScreen);
        QThreadPool::globalInstance()->waitForDone();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(render.document()->characterCount(), firstScreen) << "nothing of the whole came in after";
        EXPECT_FALSE(render.isComplete());
        EXPECT_EQ(completed.size(), 0);
        EXPECT_EQ(render.height(), int(std::ceil(render.document()->size().height())));

        for (int round = 0; round < 2; ++round) {
            render.setExtent(MarkdownRender::Extent::whole);
            if (round == 1) {
                EXPECT_GT(render.document()->characterCount(), firstScreen) << "the whole read once is taken at once";
            }
            ASSERT_TRUE(completed.wait(20000));
            EXPECT_TRUE(render.isComplete());
            EXPECT_TRUE(render.toPlainText().trimmed().endsWith(QStringLiteral("The last words.")));
            EXPECT_EQ(render.height(), int(std::ceil(render.document()->size().height())));
            render.setExtent(MarkdownRender::Extent::firstScreen);
            EXPECT_EQ(render.document()->characterCount(), firstScreen);
        }
        EXPECT_EQ(completed.size(), 2);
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
    // A picture not on the web is the placeholder, never nothing: Qt would then read the
    // file itself.
    for (const QUrl &url : {QUrl::fromLocalFile(picture), QUrl(QStringLiteral("cat.png"))}) {
        const QImage shown = browser.loadResource(QTextDocument::ImageResource, url).value<QImage>();
        EXPECT_FALSE(shown.isNull()) << url.toString().toStdString();
        EXPECT_NE(shown.size(), image.size()) << url.toString().toStdString();
    }
    EXPECT_TRUE(browser.loadResource(QTextDocument::StyleSheetResource, QUrl(QStringLiteral("cat.png"))).isNull());
    EXPECT_TRUE(browser.loadResource(QTextDocument::HtmlResource, QUrl::fromLocalFile(picture)).isNull());
    // Our own fallback picture is the one local picture it draws.
    EXPECT_FALSE(browser.loadResource(QTextDocument::ImageResource,
                                      QUrl(QStringLiteral("qrc:/assets/imgs/ginger-cat-sleep.png")))
                     .isNull());
    EXPECT_EQ(render.pendingImageCount(), 0) << "nothing was fetched";
}

// A quick drag let go keeps the picture moving the same way, slowing over 600 ms; a
// slow drag, or one held still before the release, stops where it was let go. A press,
// a zoom or a new picture ends the glide: nothing moves the picture afterwards.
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

    // Halfway through a glide, then the rest of its time on the real clock.
    const auto glideHalfway = [&] {
        Motion::scale = 1;
        drag(-20, 0);
        Motion::scale = 0;
        const QPointF released = view->pan();
        view->fling()->setCurrentTime(ImageZoomView::flingMs / 2);
        ASSERT_EQ(view->fling()->state(), QAbstractAnimation::Running);
        ASSERT_LT(view->pan().x(), released.x() - 100) << "under way";
    };
    const auto restOfTheGlide = [] { QTest::qWait(ImageZoomView::flingMs / 2 + 100); };
    const auto where = [](QPointF p) { return QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y()).toStdString(); };
    // Off the middle, so that the zoom moves the pan too (it keeps the point under it).
    const QPointF aside = start + QPointF(120, 70);
    const struct {
        const char *name;
        std::function<void()> zoom;
    } zooms[] = {
        {"wheel", [&] {
             QWheelEvent wheel(aside, view->mapToGlobal(aside), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                               Qt::NoScrollPhase, false);
             QCoreApplication::sendEvent(view, &wheel);
         }},
        {"pinch", [&] {
             QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, aside,
                                       aside, view->mapToGlobal(aside), 0.1, {});
             QCoreApplication::sendEvent(view, &pinch);
         }},
    };
    for (const auto &c : zooms) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(glideHalfway());
        const QPointF panBefore = view->pan();
        const qreal zoomBefore = view->zoom();
        c.zoom();
        ASSERT_NE(view->zoom(), zoomBefore);
        ASSERT_NE(view->pan(), panBefore);
        const QPointF zoomed = view->pan();
        restOfTheGlide();
        EXPECT_EQ(where(view->pan()), where(zoomed)) << "the picture stays where the zoom left it";
    }

    // A new picture starts centred and stays so.
    ASSERT_NO_FATAL_FAILURE(glideHalfway());
    QImage next(1200, 900, QImage::Format_RGB32);
    next.fill(Qt::darkMagenta);
    view->setImage(next);
    EXPECT_EQ(where(view->pan()), where({}));
    restOfTheGlide();
    EXPECT_EQ(where(view->pan()), where({}));
    EXPECT_EQ(where(view->imageRect().center()), where(QRectF(view->rect()).center()));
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

    // A wheel step or a new picture while the spring runs is where the picture stays.
    Motion::scale = 1;
    view->zoomBy(0.01, middle, true);
    view->settle();
    ASSERT_NE(view->spring(), nullptr);
    ASSERT_EQ(view->spring()->state(), QAbstractAnimation::Running);
    for (int i = 0; i < 8; ++i) {  // well past where the spring is going
        QWheelEvent wheel(middle, view->mapToGlobal(middle), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view, &wheel);
    }
    const qreal wheeled = view->zoom();
    ASSERT_GT(wheeled, ImageZoomView::minZoom * 1.5);
    QTest::qWait(350);
    EXPECT_DOUBLE_EQ(view->zoom(), wheeled) << "the spring's later frames do not undo the wheel";
    view->zoomBy(0.01, middle, true);
    view->settle();
    view->setImage(large);
    QTest::qWait(350);
    EXPECT_DOUBLE_EQ(view->zoom(), 1.0) << "the old spring does not size the new picture";
    Motion::scale = 0;

    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    drive();
    EXPECT_EQ(host->dialogCount(), 0);
}

namespace {

// The CPU time of the longest turn of the event loop while `render` fills in, the turn
// that opened it (`opening`, in ms) counted; false in `complete` when it did not finish
// within the deadline.
double previewLongestTurnUntilComplete(MarkdownRender *render, double opening, bool &complete)
{
    double longest = opening;
    QDeadlineTimer deadline(int(180000 * cpu_bounds::sanitizerSlowdown));
    while (!render->isComplete() && !deadline.hasExpired()) {
        const double start = previewThreadCpuMs();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 100);
        longest = std::max(longest, previewThreadCpuMs() - start);
    }
    complete = render->isComplete();
    return longest;
}

}  // namespace

// No page, however made, holds the event loop long while the real preview opens and
// fills in: a megabyte without a break in any block (laid out in one go it took Qt
// seconds to minutes), cmark-gfm's slow case (seconds for 120 KB) and a 4 MiB paragraph
// of tags and colons (seconds to parse). The parse itself runs on the worker; the first
// screen comes from the page's start.
TEST_F(PreviewDialogsTest, NoPageHoldsTheEventLoopLongWhileThePreviewOpens)
{
    const qsizetype mebibyte = 1024 * 1024;
    const QString letters = QString(QLatin1Char('a')).repeated(mebibyte);
    const QString words = QStringLiteral("word and more ").repeated(mebibyte / 14).trimmed();
    QString blob;
    for (int i = 0; blob.size() < mebibyte; ++i)
        blob += QStringLiteral("QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo%1").arg(i % 10);
    const struct {
        const char *name;
        QString markdown;
        QString end;  // how the whole ends
    } cases[] = {
        {"a tag of letters", QStringLiteral("#") + letters + QStringLiteral("\n\nthe end"), QStringLiteral("the end")},
        {"a heading of letters", QStringLiteral("# ") + letters + QStringLiteral("\n\nthe end"), QStringLiteral("the end")},
        {"a heading of words", QStringLiteral("# ") + words + QStringLiteral("\n\nthe end"), QStringLiteral("the end")},
        {"emphasis of words", QStringLiteral("*") + words + QStringLiteral("*\n\nthe end"), QStringLiteral("the end")},
        {"a link of words", QStringLiteral("[") + words + QStringLiteral("](https://example.com/)\n\nthe end"),
         QStringLiteral("the end")},
        {"a list item of words", QStringLiteral("- ") + words + QStringLiteral("\n- the end"), QStringLiteral("the end")},
        {"a table cell of words", QStringLiteral("| a | b |\n|---|---|\n| ") + words + QStringLiteral(" | x |\n\nthe end"),
         QStringLiteral("the end")},
        {"a code span", QStringLiteral("`") + blob + QStringLiteral("` the end"), QStringLiteral("the end")},
        {"a line of code", QStringLiteral("```\n") + blob + QStringLiteral("\n```\n\nthe end"), QStringLiteral("the end")},
        {"cmark-gfm's slow case", QStringLiteral("![[]()").repeated(20000) + QStringLiteral("\n\nthe end"),
         QStringLiteral("the end")},
        {"4 MiB of tags and colons", QStringLiteral("#a :b: ").repeated(4 * mebibyte / 7) + QStringLiteral("the end"),
         QStringLiteral("the end")},
    };
    open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const double start = previewThreadCpuMs();
        QWidget *made = UiFactories::markdownPreviewDialog.make(QStringLiteral("Hostile"), c.markdown);
        StyledDialog::show(made);
        auto *preview = qobject_cast<MarkdownPreviewDialog *>(made);
        ASSERT_NE(preview, nullptr);
        MarkdownRender *render = preview->render();
        EXPECT_LT(render->document()->characterCount(), 2 * MarkdownRender::firstScreenSourceChars) << "a first screen";
        QCoreApplication::processEvents();
        const double opening = previewThreadCpuMs() - start;
        bool complete = false;
        const double longest = previewLongestTurnUntilComplete(render, opening, complete);
        ASSERT_TRUE(complete);
        EXPECT_LT(opening, cpu_bounds::longestTurnMs) << "ms of CPU for the opening";
        EXPECT_LT(longest, cpu_bounds::longestTurnMs) << "ms of CPU in the longest turn of the event loop";
        EXPECT_TRUE(render->toPlainText().trimmed().endsWith(c.end)) << render->toPlainText().right(80).toStdString();
        host->dismissAllDialogs();
        drive();
    }
}

namespace {

// A picture of `size` in one colour, served from this machine; held until told to answer.
std::unique_ptr<PictureServer> previewPictureServer(QSize size, bool holding)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(0x2E, 0x6B, 0x60));
    return std::make_unique<PictureServer>(picture, holding);
}

QString previewPictureAddress(const PictureServer &server, int n)
{
    return server.address(QStringLiteral("p%1.png").arg(n));
}

}  // namespace

// A page of 2000 distinct web pictures: a few are fetched at a time (all at once took
// 0.66 s and then 1.26 s in single turns), each shows a placeholder until it arrives (an
// empty answer made Qt try the address as a local file), and the rest come in turn.
TEST_F(PreviewDialogsTest, WebPicturesAreFetchedAFewAtATimeBehindAPlaceholder)
{
    const auto held = previewPictureServer(QSize(40, 30), true);
    PictureServer &server = *held;
    ASSERT_TRUE(server.isListening());
    constexpr int pictures = 2000;
    QString markdown;
    for (int i = 0; i < pictures; ++i)
        markdown += QStringLiteral("![p](%1) ").arg(previewPictureAddress(server, i));
    open();
    const double start = previewThreadCpuMs();
    QWidget *made = UiFactories::markdownPreviewDialog.make(QStringLiteral("Pictures"), markdown);
    StyledDialog::show(made);
    QCoreApplication::processEvents();
    const double opening = previewThreadCpuMs() - start;
    MarkdownRender *render = qobject_cast<MarkdownPreviewDialog *>(made)->render();
    bool complete = false;
    const double longest = previewLongestTurnUntilComplete(render, opening, complete);
    ASSERT_TRUE(complete);
    EXPECT_LT(longest, cpu_bounds::longestTurnMs) << "ms of CPU in the longest turn of the event loop";
    QDeadlineTimer deadline(20000);
    while (server.held() < MarkdownRender::maxFetchesAtOnce && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(server.held(), MarkdownRender::maxFetchesAtOnce) << "a few at once";
    EXPECT_EQ(render->fetchingImageCount(), MarkdownRender::maxFetchesAtOnce);
    EXPECT_EQ(render->pendingImageCount(), pictures) << "the rest wait their turn";

    // While it is on its way a picture is the placeholder, as is anything not on the web.
    QTextBrowser &browser = *render;
    const QImage waiting = browser.loadResource(QTextDocument::ImageResource, QUrl(previewPictureAddress(server, 0))).value<QImage>();
    EXPECT_FALSE(waiting.isNull());
    const QImage local =
        browser.loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("pics/p.png"))).value<QImage>();
    EXPECT_EQ(local, waiting);

    // Answered, every picture comes in turn, never more than a few at once.
    QSignalSpy loaded(render, &MarkdownRender::imageLoaded);
    server.answerHeld();
    deadline = QDeadlineTimer(int(120000 * cpu_bounds::sanitizerSlowdown));
    int mostAtOnce = 0;
    double longestAfter = 0;
    while (render->pendingImageCount() > 0 && !deadline.hasExpired()) {
        const double turn = previewThreadCpuMs();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        longestAfter = std::max(longestAfter, previewThreadCpuMs() - turn);
        mostAtOnce = std::max(mostAtOnce, render->fetchingImageCount());
    }
    EXPECT_EQ(render->pendingImageCount(), 0);
    EXPECT_EQ(loaded.size(), pictures);
    EXPECT_EQ(server.requests, pictures) << "each fetched once";
    EXPECT_LE(mostAtOnce, MarkdownRender::maxFetchesAtOnce);
    EXPECT_LT(longestAfter, cpu_bounds::longestTurnMs) << "ms of CPU in the longest turn while they came in";
    const QImage arrived = browser.loadResource(QTextDocument::ImageResource, QUrl(previewPictureAddress(server, 0))).value<QImage>();
    EXPECT_EQ(arrived.size(), QSize(40, 30));
}

// Pictures are kept decoded within a bound: a large one at a size within maxImageSide,
// and those past maxKeptImageBytes keep their placeholder.
TEST_F(PreviewDialogsTest, WebPicturesAreKeptDecodedWithinABound)
{
    const auto answering = previewPictureServer(QSize(4000, 3000), false);
    PictureServer &server = *answering;
    ASSERT_TRUE(server.isListening());
    constexpr int pictures = 10;
    QString markdown;
    for (int i = 0; i < pictures; ++i)
        markdown += QStringLiteral("![p](%1)\n\n").arg(previewPictureAddress(server, i));
    MarkdownRender render(markdown);
    render.resize(500, render.height());
    render.show();
    QSignalSpy loaded(&render, &MarkdownRender::imageLoaded);
    QDeadlineTimer deadline(int(60000 * cpu_bounds::sanitizerSlowdown));
    while ((server.requests < pictures || render.pendingImageCount() > 0) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    ASSERT_EQ(render.pendingImageCount(), 0);
    const qsizetype each = QImage(MarkdownRender::maxImageSide, MarkdownRender::maxImageSide * 3 / 4,
                                  QImage::Format_RGB32).sizeInBytes();
    EXPECT_EQ(loaded.size(), int(MarkdownRender::maxKeptImageBytes / each));
    EXPECT_LT(loaded.size(), pictures);
    EXPECT_EQ(render.keptImageBytes(), loaded.size() * each);
    EXPECT_LE(render.keptImageBytes(), MarkdownRender::maxKeptImageBytes);
}

// Home and End, with Ctrl or without, go to the start and the end of the preview, from
// the sheet or from its text; Page Up and Page Down page through it from either.
TEST_F(PreviewDialogsTest, HomeAndEndGoToTheStartAndTheEndOfThePreview)
{
    QString content;
    for (int i = 0; i < 200; ++i)
        content += QStringLiteral("Paragraph %1 of the chapter.\n\n").arg(i);
    open();
    QWidget *made = UiFactories::markdownPreviewDialog.make(QStringLiteral("Keys"), content);
    StyledDialog::show(made);
    drive();
    auto *preview = qobject_cast<MarkdownPreviewDialog *>(made);
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(preview->render()->isComplete());
    QScrollBar *bar = preview->scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 1000);
    QWidget *focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(preview->isAncestorOf(focused)) << "the preview takes the keys when it opens";
    for (QWidget *target : {focused, static_cast<QWidget *>(preview->render())}) {
        SCOPED_TRACE(target->metaObject()->className());
        target->setFocus();
        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            int at;  // -1: one page down from the start
        } steps[] = {
            {Qt::Key_End, Qt::NoModifier, bar->maximum()},     {Qt::Key_Home, Qt::NoModifier, 0},
            {Qt::Key_End, Qt::ControlModifier, bar->maximum()}, {Qt::Key_Home, Qt::ControlModifier, 0},
            {Qt::Key_PageDown, Qt::NoModifier, bar->pageStep()}, {Qt::Key_PageUp, Qt::NoModifier, 0},
        };
        for (const auto &step : steps) {
            QTest::keyClick(QApplication::focusWidget(), step.key, step.modifiers);
            EXPECT_EQ(bar->value(), step.at) << step.key << " " << int(step.modifiers);
        }
    }
}
