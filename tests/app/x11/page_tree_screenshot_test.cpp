// Pictures of the page tree on a real X server, in both looks and both languages,
// written to <build>/screenshots/ for a person to look at (the "x11" test group).
#include "app/features/writing/writing_fixture.h"

#include "app/x11/screenshot_fixture.h"


using namespace writingtree;

// The tree with groups, child pages and a page kept on the server, in both looks and
// both languages, written to <build>/screenshots/ for a person to look at.
class PageTreeScreenshot : public PageTreeViewFixture, public ::testing::WithParamInterface<std::tuple<const char *, bool>> {
protected:
    void TearDown() override
    {
        PageTreeViewFixture::TearDown();
        resetScreenshotLook();
    }
};

TEST_P(PageTreeScreenshot, TreeWithGroupsChildrenAndADownloadRow)
{
    const auto [language, dark] = GetParam();
    applyScreenshotLook(language, dark);
    announceLanguageChange(window.get());

    const Tree t = buildTree();
    const auto kept = putPage(t.story.id, {.title = QStringLiteral("Kept on the server"), .order = 2, .syncStatus = SyncItemStatus::onDemand});
    putPage(t.story.id, {.title = QString(), .order = 3});
    putPage(t.story.id, {.title = QStringLiteral("A very long page title that does not fit into the side menu"), .order = 4});
    openTree(t.child1.id, QString());
    clickExpander(t.otherStory.id);
    hover(t.otherStory.id);

    window->setPalette(currentTheme().palette());
    window->setAutoFillBackground(true);
    const QImage shot = window->grab().toImage();
    const QString name = screenshotFile(QStringLiteral("page_tree"), language, dark);
    saveScreenshot(shot, name);
    expectPictureLooksRight(window.get(), name);

    // The selected row is drawn in the tree's highlight colour of the look.
    const QRect selected = tree()->rowRect(t.child1.id);
    const QPoint probe = tree()->viewport()->mapTo(window.get(), QPoint(tree()->viewport()->width() - 4, selected.center().y()));
    EXPECT_EQ(shot.pixelColor(probe), currentTokens().treeSelectedRow) << name.toStdString();

    // Unselected rows lie on the panel's surface, at rest and while a group folds (the
    // tree animates that, as in the program): their indent shows the surface, no box.
    // The rows looked at: unselected ones below the group, where they were at rest.
    const QColor surface = window->palette().color(QPalette::Window);
    QList<int> rowsBelow;
    for (const QString &key : {t.child2.id, t.page.id, kept.id})
        rowsBelow.append(tree()->viewport()->mapTo(window.get(), tree()->rowRect(key).center()).y());
    const int indentX = tree()->viewport()->mapTo(window.get(), QPoint(2, 0)).x();
    for (int y : rowsBelow)
        EXPECT_EQ(shot.pixelColor(indentX, y).rgb(), surface.rgb()) << name.toStdString() << " at rest, y " << y;
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(tree()->viewport(), &leave);
    tree()->setAnimated(true);
    const QRect group = tree()->rowRect(t.group.id);
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, QPoint(group.left() - 10, group.center().y()));
    ASSERT_TRUE(tree()->isFolding());
    const QImage folding = window->grab().toImage();
    for (int y : rowsBelow)
        EXPECT_EQ(folding.pixelColor(indentX, y).rgb(), surface.rgb()) << name.toStdString() << " folding, y " << y;
    EXPECT_TRUE(QTest::qWaitFor([this] { return !tree()->isFolding(); }));
    tree()->setAnimated(false);
    drive();
}

INSTANTIATE_TEST_SUITE_P(Looks, PageTreeScreenshot,
                         screenshotLooks());

