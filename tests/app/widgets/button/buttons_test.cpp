#include "app/widgets/button/hover_icon_button.h"
#include "app/widgets/button/loading_elevated_button.h"
#include "app/widgets/button/loading_text_button.h"
#include "app/widgets/placeholder/circular_spinner.h"
#include "app/widgets/overlay/motion.h"
#include "app/widgets/widget_fixture.h"
#include "core/platform/platform_services.h"
#include "support/ui/plain_text_checks.h"

#include <QLabel>
#include <QToolTip>
#include <QVariantAnimation>

namespace {

using ButtonsTest = WidgetFixture;

TEST_F(ButtonsTest, LoadingElevatedButtonRunsItsActionOnceAfterNarrowing)
{
    int runs = 0;
    auto *button = new LoadingElevatedButton([&] { ++runs; }, {.label = "Sign in"}, window);
    button->show();
    button->start();
    EXPECT_TRUE(button->isBusy());
    EXPECT_EQ(runs, 0);  // after the narrowing, not inside start()
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(button->shapeWidth(), 50);  // a circle of the button's height

    button->start();  // already busy-shaped: nothing more
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(100, 25));
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);

    button->stop();
    EXPECT_FALSE(button->isBusy());
    EXPECT_EQ(button->shapeWidth(), 200);
    // A tap narrows and runs the action, but does not set the busy flag.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(100, 25));
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(button->isBusy());
    EXPECT_TRUE(button->isNarrowed());
}

// The prefix icon sits beside the label, so a new label (a language change) moves it.
TEST_F(ButtonsTest, LoadingElevatedButtonPlacesItsPrefixIconBesideANewLabel)
{
    auto *icon = new QLabel(QStringLiteral("*"));
    auto *button = new LoadingElevatedButton([] {}, {.label = "Go", .prefixIcon = icon}, window);
    button->show();
    QCoreApplication::processEvents();
    const int shortLabelX = icon->x();
    button->setLabel(QStringLiteral("Start the first synchronisation"));
    EXPECT_LT(icon->x(), shortLabelX);
}

// stop() while the button is still narrowing cancels the pending action: without that
// the action would run after the stop, and a second start would run it twice.
TEST_F(ButtonsTest, StopDuringTheNarrowingCancelsThePendingAction)
{
    Motion::scale = 1;
    int runs = 0;
    auto *button = new LoadingElevatedButton([&] { ++runs; }, {.label = "Sign in"}, window);
    button->show();
    button->start();
    QVariantAnimation *animation = button->busyAnimation();
    ASSERT_EQ(animation->state(), QAbstractAnimation::Running);
    EXPECT_EQ(animation->duration(), 250);
    animation->setCurrentTime(120);  // halfway through the narrowing
    button->stop();
    animation->setCurrentTime(0);    // the widening runs back to the idle shape
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(button->isNarrowed());

    button->start();
    button->busyAnimation()->setCurrentTime(250);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
}

TEST_F(ButtonsTest, LoadingTextButtonSwapsItsChildForASpinner)
{
    int presses = 0;
    auto *button = LoadingTextButton::withText([&] { ++presses; }, "Save", 14, std::nullopt, window);
    button->show();
    EXPECT_FALSE(button->isLoading());
    const QSize idle = button->sizeHint();
    button->loading();
    EXPECT_TRUE(button->spinner()->isVisible());
    EXPECT_FALSE(button->label()->isVisible());
    EXPECT_EQ(button->spinner()->color(), QColor::fromRgba(0xFF70C1B3u));
    EXPECT_EQ(button->sizeHint(), idle);
    QTest::mouseClick(button, Qt::LeftButton);  // still active while loading
    EXPECT_EQ(presses, 1);
    button->finish();
    EXPECT_TRUE(button->label()->isVisible());
    EXPECT_FALSE(button->spinner()->isVisible());
}

TEST_F(ButtonsTest, HoverIconButtonTurnsMintUnderThePointer)
{
    int taps = 0;
    auto *button = new HoverIconButton("close", [&] { ++taps; }, 16, std::nullopt, "Close", window);
    button->move(100, 100);
    button->show();
    EXPECT_EQ(button->size(), QSize(30, 30));
    EXPECT_EQ(button->glyphColor(), currentTokens().iconColor);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(105, 105));
    QApplication::sendEvent(button, &enter);
    EXPECT_TRUE(button->isHovered());
    EXPECT_EQ(button->glyphColor(), QColor::fromRgba(0xFF70C1B3u));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_FALSE(button->isHovered());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(button->toolTip(), "Close");
}

// A button's tooltip may carry a page's or a notebook's title: it shows as typed.
TEST_F(ButtonsTest, TooltipsShowTheirTextAsTyped)
{
    const QString text = QStringLiteral("Export <b>Travel</b> & more");
    auto *icon = new HoverIconButton("export", [] {}, 16, std::nullopt, text, window);
    LoadingElevatedButtonOptions options;
    options.tooltip = text;
    auto *elevated = new LoadingElevatedButton([] {}, options, window);
    elevated->move(200, 0);
    for (QWidget *button : {static_cast<QWidget *>(icon), static_cast<QWidget *>(elevated)}) {
        button->show();
        QLabel *tip = shownToolTip(button);
        ASSERT_NE(tip, nullptr);
        expectDrawnLiterally(tip, text);
        QToolTip::hideText();
    }
    icon->setTooltipText(QStringLiteral("<i>Notes</i>"));
    expectDrawnLiterally(shownToolTip(icon), QStringLiteral("<i>Notes</i>"));
    QToolTip::hideText();
    // A text without markup stays as it is.
    icon->setTooltipText(QStringLiteral("Close"));
    EXPECT_EQ(icon->toolTip(), QStringLiteral("Close"));
}

}  // namespace
