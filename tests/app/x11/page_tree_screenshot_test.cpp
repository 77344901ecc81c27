// Pictures of the page tree on a real X server, in both looks and both languages,
// written to <build>/screenshots/ for a person to look at (the "x11" test group).
#include "app/features/writing/widgets/page_tree_view/page_tree_view_fixture.h"

#include "app/core/theme/default_theme.h"
#include "app/core/theme/theme_application.h"
#include "app/l10n/intl.h"
#include "app/l10n/velu_localizations.h"

#include <QDir>

using namespace writingtree;

// The tree with groups, child pages and a page kept on the server, in both looks and
// both languages, written to <build>/screenshots/ for a person to look at.
class PageTreeScreenshot : public PageTreeViewFixture, public ::testing::WithParamInterface<std::tuple<const char *, bool>> {
protected:
    void TearDown() override
    {
        PageTreeViewFixture::TearDown();
        applyTheme(DefaultTheme().lightTheme());
        Intl::resetForTesting();
    }
};

TEST_P(PageTreeScreenshot, TreeWithGroupsChildrenAndADownloadRow)
{
    const auto [language, dark] = GetParam();
    awaitTask(VeluLocalizations::load(Locale::fromName(QString::fromLatin1(language))));
    applyTheme(dark ? DefaultTheme().darkTheme() : DefaultTheme().lightTheme());
    QEvent languageChange(QEvent::LanguageChange);
    for (QWidget *widget : window->findChildren<QWidget *>())
        QCoreApplication::sendEvent(widget, &languageChange);

    const Tree t = buildTree();
    putPage(t.story.id, {.title = QStringLiteral("Kept on the server"), .order = 2, .syncStatus = SyncItemStatus::onDemand});
    putPage(t.story.id, {.title = QString(), .order = 3});
    putPage(t.story.id, {.title = QStringLiteral("A very long page title that does not fit into the side menu"), .order = 4});
    openTree(t.child1.id, QString());
    clickExpander(t.otherStory.id);
    hover(t.otherStory.id);

    window->setPalette(currentTheme().palette());
    window->setAutoFillBackground(true);
    const QImage shot = window->grab().toImage();
    const QString folder = QStringLiteral(VELUMARK_BINARY_DIR) + QStringLiteral("/screenshots");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString name = QStringLiteral("%1/page_tree_%2_%3.png")
                             .arg(folder, QString::fromLatin1(language), dark ? QStringLiteral("dark") : QStringLiteral("light"));
    ASSERT_TRUE(shot.save(name));

    // The selected row is drawn in the tree's highlight colour of the look.
    const QRect selected = tree()->rowRect(t.child1.id);
    const QPoint probe = tree()->viewport()->mapTo(window.get(), QPoint(tree()->viewport()->width() - 4, selected.center().y()));
    EXPECT_EQ(shot.pixelColor(probe), currentTokens().treeSelectedRow) << name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Looks, PageTreeScreenshot,
                         ::testing::Combine(::testing::Values("zh_CN", "en_US"), ::testing::Bool()));

