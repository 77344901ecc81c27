// Pictures of the search dialog with hits over a window, in both looks and both
// languages, written to <build>/screenshots/ for a person to look at.
#include "app/core/di/injector.h"
#include "app/core/theme/theme_tokens.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/features/search/widgets/search_dialog.h"
#include "app/widgets/overlay/overlay_host.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "fakes/ui/scripted_use_case.h"
#include "screenshot_fixture.h"
#include "support/async.h"
#include "support/ui/ui_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QVBoxLayout>

namespace {

class SearchDialogShot : public UiFixture, public ::testing::WithParamInterface<std::tuple<const char *, bool>> {
protected:
    void TearDown() override
    {
        resetScreenshotLook();
        UiFixture::TearDown();
    }
};

TEST_P(SearchDialogShot, WithHits)
{
    const auto [language, dark] = GetParam();
    applyScreenshotLook(language, dark);
    // Registered before the dialog is built, so that whatever looks the cubit up in the injector
    // finds this one, backed by scripted use cases.
    auto profiles = injector.registerSingleton(std::make_shared<ProfileCubit>(
        std::make_shared<ScriptedUseCase<Profile, NoParams>>(), std::make_shared<ScriptedUseCase<void, ProfileParams>>(),
        std::make_shared<ScriptedUseCase<ImageQuota, QString>>()));

    // Something of a screen behind the overlay.
    auto *behind = new QLabel(QStringLiteral("Velumark\n写作 writing"), &window());
    behind->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(&window());
    layout->addWidget(behind);
    overlayHost();
    window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));

    // Each title holds "night" in some letter case, next to Chinese text, markup characters or
    // more words than the panel is wide.
    const QStringList titles = {QStringLiteral("Notes on the night train"), QStringLiteral("夜行列车 night train 笔记"),
                                QStringLiteral("<b>Night</b> & day: a title with markup shown as it is"),
                                QStringLiteral("A very long title about the night that goes on and on well past the "
                                               "width of the panel so that it has to be cut with an ellipsis"),
                                QStringLiteral("第二章：NIGHT 的声音")};
    auto search = std::make_shared<ScriptedUseCase<DataListResult<Page>, PageListParams>>();
    QList<Page> pages;
    for (const QString &title : titles) {
        Page page;
        // The titles all differ, so they can serve as ids too.
        page.id = title;
        page.title = title;
        pages.append(page);
    }
    // The scripted search gives this answer by default and does no matching of its own, so all
    // five pages come back. The int() is needed because braces do not allow narrowing from the
    // list's size type.
    search->setDefault(DataResponse<DataListResult<Page>>::ok(DataListResult<Page>{pages, int(pages.size())}));
    auto *dialog = new SearchDialog(search, std::make_shared<ScriptedUseCase<WritingItem, WritingItemParams>>());
    StyledDialog::show(dialog, Qt::AlignTop | Qt::AlignHCenter, currentTokens().popupMenuMask);
    processEvents();
    QTest::keyClicks(dialog->field(), QStringLiteral("night"));
    // The delay moves only when the test advances it. The debounce has to run out first, and the
    // settling time is advanced after it as a separate step.
    delay->advance(std::chrono::milliseconds(SearchDialog::debounceMs));
    delay->advance(std::chrono::milliseconds(SearchCubit::settleMs));
    processEvents();
    // Stops the test here when hits are missing, so no picture of an incomplete list is written.
    ASSERT_EQ(dialog->results()->model()->rowCount(), titles.size());

    const QImage shot = window().grab().toImage();
    const QString file = screenshotFile(QStringLiteral("search_dialog"), language, dark);
    saveScreenshot(shot, file, 500);
    expectPictureLooksRight(&window(), file);
    // The bar sits at the top, the hits under it, both in the card colour.
    auto *bar = dialog->findChild<QWidget *>(QStringLiteral("searchBar"));
    // The probe is 10 pixels below the bar's middle, so the bar must be more than 20 high for it
    // to land inside: a height of 56 gives y 38. Mapping to the window is needed because the
    // picture shows the whole window, not the dialog.
    const QPoint inBar = bar->mapTo(&window(), QPoint(bar->width() / 2, bar->height() / 2 + 10));
    EXPECT_EQ(shot.pixelColor(inBar), currentTokens().card) << file.toStdString();
}

// Four runs, one picture for each pairing of locale and theme.
INSTANTIATE_TEST_SUITE_P(Looks, SearchDialogShot,
                         screenshotLooks());

} // namespace
