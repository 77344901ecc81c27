/*
 * Checks the styled form fields by using them as a person would: clicking, typing, dragging,
 * turning the wheel and hovering. The fixture's add() registers a field in a form and lays the
 * form out, so that later clicks hit real positions; the wheel test builds its own scrolling page
 * instead. Results are read from the form's current values, from the callbacks and, for hovered
 * emojis, from grabbed pixels. The emoji tests also rely on the list of recent emojis, which is
 * shared between tests.
 */
#include <QMouseEvent>
#include "app/core/theme/theme_application.h"
#include "app/core/theme/default_theme.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/glyph.h"
#include "app/widgets/button/hover_icon_button.h"
#include "app/widgets/button/loading_text_button.h"
#include "app/widgets/form/emoji_picker.h"
#include "app/widgets/form/styled_checkbox_field.h"
#include "app/widgets/form/styled_color_field.h"
#include "app/widgets/form/styled_emoji_field.h"
#include "app/widgets/form/styled_slider_field.h"
#include "app/widgets/form/styled_switch_field.h"
#include "app/widgets/form/styled_text_field.h"
#include "app/widgets/form/styled_toggle_field.h"
#include "app/widgets/overlay/overlay_host.h"
#include "app/widgets/widget_fixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QtTest/qtestspontaneevent.h>
#include <QWheelEvent>
#include <QVBoxLayout>

namespace {

class StyledFields : public WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        // The recent emojis are kept outside the form, so they are cleared before and after each
        // test; the picker test counts on starting with none.
        RecentEmojis::clear();
        form = new Form(window);
        form->setGeometry(20, 20, 400, 600);
        form->show();
    }
    void TearDown() override
    {
        RecentEmojis::clear();
        WidgetFixture::TearDown();
    }
    // Registers the field and gives the form the height its fields ask for at a fixed width of
    // 400. The first settle() lets the new field enter the size hint, and activating the layout
    // applies the geometry at once, so positions can be read as soon as this returns.
    template <class F>
    F *add(F *field)
    {
        form->addField(field);
        settle();
        form->resize(400, form->sizeHint().height());
        form->layout()->activate();
        settle();
        return field;
    }
    Form *form = nullptr;
};

TEST_F(StyledFields, PasswordStartsHiddenAndItsEyeShowsIt)
{
    const VeluLocalizations l10n;
    auto *password = add(new StyledPasswordField({.label = l10n.password(), .initialValue = "s3cret"}));
    EXPECT_EQ(form->fieldNames(), QStringList{"password"});
    EXPECT_EQ(password->lineEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(password->visibilityButton()->toolTip(), l10n.showPassword());
    EXPECT_EQ(password->visibilityButton()->glyph(), Glyphs::eye);
    EXPECT_EQ(password->autofillHints(), QStringList{"password"});

    QTest::mouseClick(password->visibilityButton(), Qt::LeftButton);
    EXPECT_EQ(password->lineEdit()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(password->visibilityButton()->toolTip(), l10n.hidePassword());
    EXPECT_EQ(password->visibilityButton()->glyph(), Glyphs::eyeOff);
    // Showing the password changes only how it is drawn; the value in the form is the same.
    EXPECT_EQ(form->currentValue("password"), "s3cret");
}

TEST_F(StyledFields, TextFieldValueLabelSubmitAndFormatters)
{
    QStringList submitted;
    auto *interval = add(new StyledTextField(
        "interval", {.label = "Every", .initialValue = "5", .suffixText = "min",
                     .inputFormatters = {InputFormatter::digitsOnly()},
                     .onSubmitted = [&](const QString &text) { submitted << text; }}));
    EXPECT_EQ(interval->label()->text(), "Every");
    EXPECT_TRUE(interval->label()->font().bold());
    EXPECT_EQ(interval->suffix()->text(), "min");
    interval->lineEdit()->setFocus();
    // The cursor stands after the initial "5", so the two digits that pass the filter are appended
    // and give "512".
    QTest::keyClicks(interval->lineEdit(), "1a2");  // the letter is filtered out
    EXPECT_EQ(form->currentValue("interval"), "512");
    QTest::keyClick(interval->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(submitted, QStringList{"512"});
}

TEST_F(StyledFields, ConsecutiveFieldsAre36Apart)
{
    auto *first = add(new StyledTextField("a", {.label = "A"}));
    auto *second = add(new StyledTextField("b", {.label = "B"}));
    auto *box = add(new StyledCheckboxField("c", "remember"));
    // The bottom of a rect is its last pixel, so one more is subtracted to count the free pixels
    // between the two: a line edit ending at y = 99 and a field starting at 136 are 136 - 99 - 1 =
    // 36 apart.
    EXPECT_EQ(second->geometry().top() - first->lineEdit()->mapTo(form, first->lineEdit()->rect().bottomLeft()).y() - 1,
              36);
    // The check box leaves no gap of its own.
    EXPECT_EQ(box->geometry().top() - second->lineEdit()->mapTo(form, second->lineEdit()->rect().bottomLeft()).y() - 1,
              36);
    // The row is exactly as tall as its check box, so the whole distance comes from the field
    // above.
    EXPECT_EQ(box->sizeHint().height(), box->checkBox()->sizeHint().height());
}

TEST_F(StyledFields, CheckboxRowToggles)
{
    auto *box = add(new StyledCheckboxField("rememberPassword", "Remember", true));
    EXPECT_EQ(form->currentValue("rememberPassword"), true);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 5, box->height() / 2));  // the free part
    EXPECT_EQ(form->currentValue("rememberPassword"), false);
    // A click on the check box itself must toggle once, and not a second time through the row
    // around it.
    QTest::mouseClick(box->checkBox(), Qt::LeftButton);
    EXPECT_EQ(form->currentValue("rememberPassword"), true);
}

TEST_F(StyledFields, SliderFollowsTheDragAndReportsOnceAtRelease)
{
    QList<double> ends;
    auto *opacity = add(new StyledSliderField(
        "opacity", {.label = "Opacity", .initialValue = 87, .minimum = 10, .maximum = 100, .divisions = 90,
                    .onChangeEnd = [&](double v) { ends << v; }, .width = 300}));
    EXPECT_EQ(form->currentValue("opacity").toDouble(), 87);
    EXPECT_EQ(opacity->valueLabel()->text(), "87");
    EXPECT_EQ(opacity->minimumLabel()->text(), "10");
    EXPECT_EQ(opacity->maximumLabel()->text(), "100");

    QSlider *slider = opacity->slider();
    // Stands for pressing the handle: until the slider is released, moves change the value but do
    // not count as the end of a change.
    slider->setSliderDown(true);
    for (double v : {80.0, 70.0, 60.0}) {
        // The slider counts steps from the minimum. 90 divisions over 10 to 100 make each step
        // worth 1, so the value 80 is position 70.
        slider->setSliderPosition(int(v - 10));
        EXPECT_EQ(form->currentValue("opacity").toDouble(), v);
        EXPECT_EQ(opacity->valueLabel()->text(), QString::number(v));
    }
    EXPECT_TRUE(ends.isEmpty());
    slider->setSliderDown(false);
    // Three moves and one release give a single report, with the last value.
    EXPECT_EQ(ends, QList<double>{60});
    // The slider works in whole steps, but the form must still receive a double.
    EXPECT_EQ(form->currentValue("opacity").typeId(), QMetaType::Double);

    // Whole numbers lose their decimals, a fraction keeps them, and 1200 is shortened to
    // thousands.
    const std::pair<double, const char *> compact[] = {{87, "87"}, {12.5, "12.5"}, {1200, "1.2K"}};
    for (const auto &[n, text] : compact) EXPECT_EQ(StyledSliderField::compactNumber(n), text) << n;
}

// A page of fields scrolled with the wheel scrolls on over a slider that has no focus;
// one that has it takes the wheel, as it takes the arrow keys.
TEST_F(StyledFields, ASliderTakesTheWheelOnlyWithTheFocus)
{
    QList<double> ends;
    auto *area = new QScrollArea(window);
    area->setGeometry(20, 20, 400, 300);
    area->setWidgetResizable(true);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    // The space above and below makes the page much taller than the 300 px area, so it can scroll
    // on in both directions from where the slider comes into view.
    column->addSpacing(400);
    auto *opacity = new StyledSliderField(
        "opacity", {.label = "Opacity", .initialValue = 87, .minimum = 10, .maximum = 100, .divisions = 90,
                    .onChangeEnd = [&](double v) { ends << v; }, .width = 300});
    column->addWidget(opacity);
    // A second widget that can hold the focus, so the slider can be tested without it.
    auto *other = new QLineEdit;
    column->addWidget(other);
    column->addSpacing(800);
    area->setWidget(page);
    area->show();
    settle();
    QSlider *slider = opacity->slider();
    QScrollBar *bar = area->verticalScrollBar();
    bar->setValue(300);
    // The wheel is aimed at the middle of the slider, which therefore has to lie in the visible
    // part of the page.
    ASSERT_TRUE(area->viewport()->rect().contains(slider->mapTo(area->viewport(), slider->rect().center())));
    const auto notch = [slider] {
        const QPointF at = slider->rect().center();
        // An angle of -120 is one notch of an ordinary wheel turned towards the user, which
        // scrolls a page down and so raises the bar's value.
        QWheelEvent wheel(at, slider->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // As from the window system: only such a wheel goes on to the parents (sendEvent
        // would take that mark off).
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        qApp->notify(slider, &wheel);
    };

    other->setFocus();
    notch();
    EXPECT_EQ(opacity->fieldValue().toDouble(), 87);
    EXPECT_TRUE(ends.isEmpty());
    EXPECT_GT(bar->value(), 300) << "the page did not scroll on";

    slider->setFocus();
    // The first notch has moved the page, so it is put back; the check at the end can then show
    // that this notch did not scroll it.
    bar->setValue(300);
    notch();
    EXPECT_NE(opacity->fieldValue().toDouble(), 87);
    // A wheel notch has no press and release, yet it reports the end of the change, once.
    EXPECT_EQ(ends.size(), 1);
    EXPECT_EQ(bar->value(), 300);
}

TEST_F(StyledFields, ToggleSwitchAndColourChangeTheirValues)
{
    QList<int> toggles;
    QList<bool> switches;
    auto *toggle = add(new StyledToggleField(
        "mode", {.label = "Mode", .options = {"A", "B", "C"}, .initialValue = 2, .optionWidth = 60,
                 .onChanged = [&](int i) { toggles << i; }}));
    auto *sw = add(new StyledSwitchField("sound", {.label = "Sound", .initialValue = false,
                                                   .onChanged = [&](bool on) { switches << on; },
                                                   .onText = "on", .offText = "off", .width = 62, .spacing = 12}));
    auto *colour = add(new StyledColorField());

    EXPECT_EQ(toggle->control()->selected(), 2);
    EXPECT_EQ(form->currentValue("mode"), 2);  // the index, not "C"
    // Three options of 60 px each make the 180 px width.
    EXPECT_EQ(toggle->control()->size(), QSize(180, 32));
    QTest::mouseClick(toggle->control(), Qt::LeftButton, {}, toggle->control()->segmentRect(0).center());
    EXPECT_EQ(form->currentValue("mode"), 0);
    EXPECT_EQ(toggles, QList<int>{0});

    EXPECT_EQ(sw->control()->thumbColor(), QColor(0xFF9E9E9E));
    QTest::mouseClick(sw->control(), Qt::LeftButton);
    EXPECT_EQ(form->currentValue("sound"), true);
    EXPECT_EQ(switches, QList<bool>{true});
    EXPECT_EQ(sw->control()->thumbColor(), QColor(0xFF70C1B3));
    // The thumb is read straight after the click, without waiting for an animation to end.
    EXPECT_EQ(sw->control()->thumbPosition(), 1.0);

    // The colour field was added without a name and registers itself as "style", after the two
    // fields before it.
    EXPECT_EQ(form->fieldNames().last(), "style");
    EXPECT_EQ(colour->chips()->selected(), "");
    EXPECT_EQ(form->currentValue("style"), "");
    // Created after the toggle and the switch were clicked, so it counts only the changes made by
    // the chips.
    QSignalSpy changes(form, &Form::fieldChanged);
    QTest::mouseClick(colour->chips(), Qt::LeftButton, {}, colour->chips()->chipRect("grass").center());
    EXPECT_EQ(form->currentValue("style"), "grass");
    QTest::mouseClick(colour->chips(), Qt::LeftButton, {}, colour->chips()->chipRect("grass").center());
    EXPECT_EQ(changes.count(), 1);  // the chosen chip changes nothing
}

// Under the pointer an emoji of the grid and a category tab keep showing over their
// hover tint, in both looks. The pointer moves through the window system, as a real one
// does, so the tab learns it is under it.
TEST_F(StyledFields, AHoveredEmojiStaysDrawn)
{
    auto *emoji = add(new StyledEmojiField());
    // Pixels that are neither the surface nor the hover tint: the emoji itself.
    const auto inkIn = [](const QImage &shot, const QRect &area) {
        // The corner pixel lies outside the hover tint and the one 4 px in at half height lies on
        // it. At rest both show the surface, so the same count works with and without hover.
        const QColor surface = shot.pixelColor(area.topLeft() + QPoint(1, 1));
        const QColor tint = shot.pixelColor(area.topLeft() + QPoint(4, area.height() / 2));
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                // Two colours count as different when their channels are more than 60 apart in
                // sum, which leaves out faint edges: grey 100 against grey 115 is 45 and still
                // counts as the same.
                const auto far = [&c](const QColor &o) {
                    return std::abs(c.red() - o.red()) + std::abs(c.green() - o.green()) + std::abs(c.blue() - o.blue()) > 60;
                };
                // The bool adds 1 for a pixel that is far from both colours and 0 otherwise.
                count += far(surface) && far(tint);
            }
        return count;
    };
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // Applied before the picker opens, so that it is drawn in this look from the start.
        applyTheme(dark ? DefaultTheme().darkTheme() : DefaultTheme().lightTheme());
        emoji->openPicker();
        settle();
        auto *dialog = qobject_cast<EmojiPickerDialog *>(host->topDialog());
        ASSERT_NE(dialog, nullptr);
        EmojiPicker *picker = dialog->picker();
        // Category 0 holds the recent emojis and is empty here, so a filled one is chosen.
        picker->showCategory(1);
        settle();
        EmojiGrid *grid = picker->grid(1);
        QAbstractButton *tab = picker->categoryTab(2);  // an emoji tab, not the chosen one
        ASSERT_NE(tab, nullptr);
        const struct {
            const char *what;
            QWidget *widget;
            QRect area;
        } targets[] = {{"a cell of the grid", grid, grid->cellRect(2)}, {"a category tab", tab, tab->rect()}};
        for (const auto &target : targets) {
            SCOPED_TRACE(target.what);
            // Counted before the pointer arrives, as the measure for the hovered picture.
            const int resting = inkIn(target.widget->grab().toImage(), target.area);
            // Makes sure that an emoji is drawn at all; with almost no ink at rest, the comparison
            // with half of it would prove nothing.
            ASSERT_GT(resting, 10);
            QTest::mouseMove(window->windowHandle(), target.widget->mapTo(window, target.area.center()));
            settle();
            const QImage hovered = target.widget->grab().toImage();
            // The tint shows: the pointer is taken as over it.
            ASSERT_NE(hovered.pixelColor(target.area.topLeft() + QPoint(4, target.area.height() / 2)),
                      hovered.pixelColor(target.area.topLeft() + QPoint(1, 1)));
            // Half the ink is enough, since pixels at the emoji's edges can come close to the tint
            // and drop out of the count.
            EXPECT_GT(inkIn(hovered, target.area), resting / 2) << "the hovered emoji is a blank square";
        }
        // The pointer leaves the picker before the next look, whose resting picture must not start
        // out hovered.
        QTest::mouseMove(window->windowHandle(), QPoint(2, 2));
        host->dismissAllDialogs();
        settle();
    }
    // The theme is shared by the whole program, so the loop's dark look must not stay for later
    // tests.
    applyTheme(DefaultTheme().lightTheme());
}

TEST_F(StyledFields, EmojiDefaultsAndPickerChoosesAndCloses)
{
    auto *emoji = add(new StyledEmojiField());
    EXPECT_EQ(form->fieldNames(), QStringList{"emoji"});
    EXPECT_EQ(form->currentValue("emoji"), "📖");
    EXPECT_EQ(emoji->cell()->text(), "📖");

    QTest::mouseClick(emoji->cell(), Qt::LeftButton);
    settle();
    ASSERT_EQ(host->dialogCount(), 1);
    auto *dialog = qobject_cast<EmojiPickerDialog *>(host->topDialog());
    ASSERT_NE(dialog, nullptr);
    EmojiPicker *picker = dialog->picker();
    EXPECT_EQ(picker->size(), QSize(348, 348));
    EXPECT_EQ(picker->currentCategory(), 0);
    // Category 0 lists the recent emojis, and the fixture has just cleared them, so the picker
    // opens on its empty notice.
    EXPECT_TRUE(picker->noRecentLabel()->isVisible());
    EXPECT_EQ(picker->noRecentLabel()->text(), VeluLocalizations().noRecentIcons());

    picker->showCategory(1);
    EmojiGrid *grid = picker->grid(1);
    ASSERT_FALSE(grid->emojis().isEmpty());
    // Copied before the click, because choosing an emoji closes the dialog that holds the grid.
    const QString chosen = grid->emojis().at(2);
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(2).center());
    settle();
    EXPECT_EQ(host->dialogCount(), 0);
    EXPECT_EQ(form->currentValue("emoji"), chosen);
    // A choice does three things: it closes the dialog, sets the field's value and enters the
    // recent list.
    EXPECT_EQ(RecentEmojis::list(), QStringList{chosen});

    // Close leaves the value as it was; the picker opens on the recent ones now.
    emoji->openPicker();
    settle();
    // Fetched again, since opening the picker a second time shows a new dialog and the old pointer
    // belongs to the closed one.
    dialog = qobject_cast<EmojiPickerDialog *>(host->topDialog());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->picker()->grid(0)->emojis(), QStringList{chosen});
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(host->dialogCount(), 0);
    EXPECT_EQ(form->currentValue("emoji"), chosen);

    // With the emoji chosen above, these make 41 different entries. The list is held at its limit,
    // and the newest comes first, so "39" leads.
    for (int i = 0; i < 40; ++i) RecentEmojis::add(QString::number(i));
    EXPECT_EQ(RecentEmojis::list().size(), RecentEmojis::limit);
    EXPECT_EQ(RecentEmojis::list().first(), "39");
}

}  // namespace
