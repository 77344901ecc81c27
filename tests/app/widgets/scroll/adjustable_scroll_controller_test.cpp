/*
 * Sends wheel notches to a tall scroll area and checks that its vertical bar moves by Qt's own
 * step plus 100 and stops at both ends.
 */
#include "app/widgets/scroll/adjustable_scroll_controller.h"
#include "app/widgets/widget_fixture.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

class ScrollTest : public WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        area = new QScrollArea(window);
        auto *content = new QWidget;
        content->setFixedSize(300, 2000);
        area->setWidget(content);
        area->setGeometry(0, 0, 320, 400);
        area->show();
        host->raise();
        controller = new AdjustableScrollController(area);
        bar = area->verticalScrollBar();
    }

    // A negative angle scrolls towards the end. sendEvent delivers the event before it returns, so
    // the bar can be read right after.
    void notch(int angle)
    {
        const QPointF at(100, 100);
        QWheelEvent wheel(at, area->viewport()->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(area->viewport(), &wheel);
    }

    // With 3 wheel lines and a single step of 20 this is 60, so a notch from 500 lands on 660.
    int ownStep() const { return QApplication::wheelScrollLines() * bar->singleStep(); }

    QScrollArea *area = nullptr;
    AdjustableScrollController *controller = nullptr;
    QScrollBar *bar = nullptr;
};

TEST_F(ScrollTest, EachNotchMovesItsOwnStepPlus100AndStopsAtTheEnds)
{
    bar->setValue(500);
    notch(-120);  // one notch towards the end
    EXPECT_EQ(bar->value(), 500 + ownStep() + 100);
    notch(120);
    EXPECT_EQ(bar->value(), 500);

    bar->setValue(bar->maximum() - 40);  // within the last 50 px
    // The step is at least 100 and only 40 px remain, so the value must clamp.
    notch(-120);
    EXPECT_EQ(bar->value(), bar->maximum());
    bar->setValue(30);
    notch(120);
    EXPECT_EQ(bar->value(), 0);

    // A jump by code is left alone.
    bar->setValue(700);
    EXPECT_EQ(bar->value(), 700);
}

}  // namespace
