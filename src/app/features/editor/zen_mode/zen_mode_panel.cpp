/*
 * Builds the window-wide writing panel around an editor with its own copy of the opener's text,
 * and keeps the two in step. An edit here leaves through writeBack(), and one made in the opener
 * arrives through followOpener(); each sets a flag that stops the other from echoing it. The caret
 * positions the editor reports drive the column's scroll bar, and every scroll goes through
 * scrollColumnTo(), so a new one replaces the one running. The factories at the end let other code
 * make the panel through UiFactories.
 */
#include "app/features/editor/zen_mode/zen_mode_panel.h"

#include "app/core/di/injector.h"
#include "app/core/di/ui_factories.h"
#include "app/core/global/global.h"
#include "app/core/state/binding.h"
#include "app/core/theme/theme_application.h"
#include "app/features/editor/rozedizeru/rozedizeru.h"
#include "app/features/editor/rozedizeru/rozedizeru_body.h"
#include "app/features/editor/rozedizeru/rozedizeru_text_field.h"
#include "app/features/editor/rozedizeru/text_editing_controller.h"
#include "app/features/editor/bloc/zen_mode_cubit.h"
#include "app/features/editor/zen_mode/zen_text_editing_controller.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/hover_icon_button.h"
#include "app/widgets/overlay/motion.h"
#include "app/widgets/overlay/overlay_host.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "app/widgets/word_count/word_count_text.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QScopedValueRollback>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The last point has to be (1, 1), where an easing curve ends; the two before it give a quick
// start and a long, slow finish.
QEasingCurve zenScrollCurve()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.4, 0.0), QPointF(0.2, 1.0), QPointF(1.0, 1.0));
    return curve;
}

// Falls back to default settings when no ProfileCubit is registered, so the panel can be built
// without a profile.
DesktopSetting currentSetting()
{
    if (!Injector::instance().isRegistered<ProfileCubit>())
        return DesktopSetting{};
    return ProfileCubit::desktopSettingOf(Injector::instance().get<ProfileCubit>().state());
}

// The marathon's progress: a strip 2 high in the indicator colour at half opacity.
class GoalBar final : public QWidget {
public:
    explicit GoalBar(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("zenGoalBar"));
        setFixedHeight(2);
    }
    // No value means no marathon: paintEvent() then draws neither the track nor the filled part.
    void setValue(std::optional<qreal> value)
    {
        value_ = value;
        update();
    }
    std::optional<qreal> value() const { return value_; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!value_)
            return;
        QPainter p(this);
        QColor ink = currentTokens().indicator;
        ink.setAlphaF(0.5);
        QColor track = ink;
        // This replaces the 0.5 taken over from the ink rather than multiplying it, so the track
        // is drawn at 0.12.
        track.setAlphaF(0.12);
        p.fillRect(rect(), track);
        // The share is clamped, so the fill never runs past the strip: 0.25 on a strip 1000 wide
        // fills 250.
        p.fillRect(QRectF(0, 0, width() * std::clamp(*value_, 0.0, 1.0), height()), ink);
    }

private:
    std::optional<qreal> value_;
};

} // namespace

ZenModePanel::ZenModePanel(QString text, OnChange onChange, TextEditingController *opener, QWidget *parent)
    : QWidget(parent), onChange_(std::move(onChange)), opener_(opener)
{
    setObjectName(QStringLiteral("zenModePanel"));
    setProperty(OverlayHost::coversWindowProperty, true);

    const DesktopSetting setting = currentSetting();
    editorWidthSetting_ = setting.editorWidth;
    includePunctuation_ = setting.isWordCountIncludeToken;
    // The callbacks use the word count, the goal bar and the column, which are made further down,
    // so they must not be called before the constructor has got that far.
    editor_ = std::make_unique<Rozedizeru>(
        setting.isAutoIndent, std::move(text), setting.fontFamily, setting.fontSize, [this] { onEdit(); }, true,
        [this](qreal position, qreal lineHeight) { keepCursorCentered(position, lineHeight); });
    RozedizeruBody *view = editor_->editor();
    view->setObjectName(QStringLiteral("zenEditor"));
    if (auto *zen = qobject_cast<ZenTextEditingController *>(editor_->controller()))
        zen->attach(view->textField());
    cubit_ = new ZenModeCubit(editor_.get(), this);
    // Each edit goes back as itself, not as the whole text: a key costs the same on any page.
    connect(editor_->controller()->editorText(), &EditorText::textChanged, this,
            [this](TextChange change, bool) { writeBack(change); });

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto *goalBar = new GoalBar(this);
    goalBar_ = goalBar;
    page->addWidget(goalBar_);

    // Title bar: the marathon button (where a marathon can run), flow mode, a divider, close.
    QList<QWidget *> actions;
    // Null when no marathon can run or the factory gives no button; the title bar then simply has
    // one action fewer.
    QWidget *marathon = UiFactories::marathonAvailable.make() ? UiFactories::marathonButton.make(nullptr) : nullptr;
    if (marathon) {
        marathon->setObjectName(QStringLiteral("zenMarathonButton"));
        actions.append(marathon);
    }
    flow_ = new HoverIconButton(QStringLiteral("writing"), [this] { cubit_->toggleFlowMode(); });
    flow_->setObjectName(QStringLiteral("zenFlowModeButton"));
    actions.append(flow_);
    auto *divider = new QWidget;
    // retranslate() looks the divider up by this name to colour it, so the two strings must stay
    // the same.
    divider->setObjectName(QStringLiteral("zenTitleDivider"));
    divider->setFixedSize(1, 16);
    // A plain child widget does not paint its palette's window colour by itself; without this the
    // divider would be invisible.
    divider->setAutoFillBackground(true);
    actions.append(divider);
    close_ = new HoverIconButton(QStringLiteral("close"), [this] { StyledDialog::dismissContaining(this); });
    close_->setObjectName(QStringLiteral("zenCloseButton"));
    actions.append(close_);
    titleBar_ = UiFactories::windowTitleBar.make(actions, false, false, true);
    // With no title bar from the factory, a plain row takes the actions and holds them at the
    // right. Adding them to its layout also gives the widgets made without a parent their owner.
    if (!titleBar_) {
        titleBar_ = new QWidget;
        auto *row = new QHBoxLayout(titleBar_);
        row->setContentsMargins(0, 0, 8, 0);
        row->addStretch(1);
        for (QWidget *action : actions)
            row->addWidget(action);
    }
    titleBar_->setParent(this);
    titleBar_->setObjectName(QStringLiteral("zenTitleBar"));
    page->addWidget(titleBar_);

    // Body: a free part, the editor column in the middle, and the side bar.
    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    // This stretch and the side bar's equal factor share the width left over, which keeps the
    // column in the middle as long as the side bar fits into its half.
    body->addStretch(1);

    column_ = new QScrollArea(this);
    column_->setObjectName(QStringLiteral("zenColumn"));
    column_->setFrameShape(QFrame::NoFrame);
    column_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar is hidden but still in use: its value is what scrollColumnTo() animates.
    column_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content follows the column's width, while its height comes from the three fixed heights
    // set in relayout().
    column_->setWidgetResizable(true);
    column_->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    topSpace_ = new QWidget(content);
    editorBox_ = new QWidget(content);
    editorBox_->setObjectName(QStringLiteral("zenEditorBox"));
    auto *boxLayout = new QVBoxLayout(editorBox_);
    boxLayout->setContentsMargins(16, 0, 16, 0);
    boxLayout->addWidget(view);
    bottomSpace_ = new QWidget(content);
    stack->addWidget(topSpace_);
    stack->addWidget(editorBox_);
    stack->addWidget(bottomSpace_);
    column_->setWidget(content);
    // setWidget turns the content's own fill on; the column shows the panel through it.
    content->setAutoFillBackground(false);
    body->addWidget(column_, 0, Qt::AlignTop);

    auto *side = new QWidget(this);
    side->setObjectName(QStringLiteral("zenSideBar"));
    auto *sideColumn = new QVBoxLayout(side);
    sideColumn->setContentsMargins(0, 0, 16, 16);
    sideColumn->setSpacing(16);
    sideColumn->addStretch(1);
    sound_ = new HoverIconButton(QStringLiteral("sound"), [] {
        if (QWidget *dialog = UiFactories::soundEffectDialog.make())
            StyledDialog::show(dialog, Qt::AlignCenter, currentTokens().dialogMaskDark);
    });
    sound_->setObjectName(QStringLiteral("zenSoundButton"));
    const auto paint = [button = sound_](bool active) {
        button->setColor(active ? std::optional<QColor>(currentTokens().accent) : std::nullopt);
    };
    // The returned state colours the button at once; the same function is handed over for calls
    // made afterwards.
    paint(UiFactories::listenSoundsActive.make(sound_, paint));
    sideColumn->addWidget(sound_, 0, Qt::AlignRight);
    wordGoal_ = UiFactories::marathonWordGoal.make();
    wordCount_ = new WordCountText(QString(), wordGoal_, includePunctuation_, side);
    wordCount_->setObjectName(QStringLiteral("zenWordCount"));
    sideColumn->addWidget(wordCount_, 0, Qt::AlignRight);
    body->addWidget(side, 1);
    page->addLayout(body, 1);

    // The marathon's goal: the strip shows the share of the goal written while one runs.
    QPointer<ZenModePanel> self(this);
    // The guarded pointer is null once the panel is gone, so a late call returns before it touches
    // a member.
    UiFactories::bindMarathonGoal.make(goalBar_, [self](int goal, bool started) {
        if (!self)
            return;
        self->wordGoal_ = started ? goal : 0;
        self->marathonStarted_ = started;
        // Two starts are taken: the strip measures plain words, so its start leaves punctuation
        // out, while the label's start has to be counted the same way as the number it shows.
        self->startWords_ = UiFactories::marathonStartCount.make(false);
        self->wordCount_->setTarget(self->wordGoal_);
        self->wordCount_->setStart(UiFactories::marathonStartCount.make(self->includePunctuation_));
        // A change of the marathon is no edit: the opener's text stays as it is.
        self->showCount();
    });

    if (opener_)
        connect(opener_->editorText(), &EditorText::textChanged, this, &ZenModePanel::followOpener);

    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] { retranslate(); });
    bindState(cubit_, this, [this](const ZenModeState &s) {
        flow_->setColor(s.isFlowMode ? std::optional<QColor>(currentTokens().accent) : std::nullopt);
    });
    retranslate();
    wordCount_->showCount(includePunctuation_ ? editor_->wordCount() + editor_->tokenCount() : editor_->wordCount());
    relayout();
}

// dispose() runs while the editor's widgets still exist: the members go after this body, and the
// child widgets only after them.
ZenModePanel::~ZenModePanel()
{
    if (editor_)
        editor_->dispose();
}

QSize ZenModePanel::sizeHint() const
{
    // The whole window.
    if (const QWidget *top = window(); top && top != this)
        return top->size();
    return Global::fullWindowSize;
}

// In a window 1200 wide, "wide" gives 800, "full" gives 1200 and any other setting 636. The result
// never exceeds the window: at 500 wide, the default becomes 500.
int ZenModePanel::editorWidth(const QString &setting, int windowWidth)
{
    int width = 636;
    if (setting == QLatin1String("wide"))
        width = windowWidth * 2 / 3;
    else if (setting == QLatin1String("full"))
        width = windowWidth;
    return std::max(0, std::min(width, windowWidth));
}

// Sets the colours as well as the texts, because it serves theme changes, language changes and the
// end of the constructor alike. Whatever it touches must therefore exist by then.
void ZenModePanel::retranslate()
{
    const VeluLocalizations l10n;
    flow_->setTooltipText(l10n.toggleFlowMode());
    close_->setTooltipText(l10n.close());
    if (sound_)
        sound_->setTooltipText(l10n.soundEffect());
    // The column shows the panel's own background, and the field lies on the column
    // without a box of its own.
    for (QWidget *surface : {static_cast<QWidget *>(column_), column_->viewport(), column_->widget()}) {
        QPalette palette = surface->palette();
        palette.setColor(QPalette::Base, currentTokens().dialogBackground);
        palette.setColor(QPalette::Window, currentTokens().dialogBackground);
        surface->setPalette(palette);
    }
    // A text edit paints through its viewport, so both widgets need the transparent palette for
    // the column's background to show.
    for (QWidget *surface : {static_cast<QWidget *>(editor_->editor()->textField()),
                             editor_->editor()->textField()->viewport()}) {
        QPalette palette = surface->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Window, Qt::transparent);
        surface->setPalette(palette);
    }
    editor_->editor()->textField()->viewport()->setAutoFillBackground(false);
    if (QWidget *divider = findChild<QWidget *>(QStringLiteral("zenTitleDivider"))) {
        QPalette palette = divider->palette();
        palette.setColor(QPalette::Window, currentTokens().divider);
        divider->setPalette(palette);
    }
    update();
}

void ZenModePanel::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::LanguageChange)
        retranslate();
}

void ZenModePanel::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), currentTokens().dialogBackground);
}

void ZenModePanel::relayout()
{
    // Sized from the panel itself, which covers the window.
    const int w = width();
    // The title bar's size hint is used, not its height, because the constructor calls this before
    // a layout has sized the bar.
    const int h = height() - goalBar_->height() - titleBar_->sizeHint().height();
    const int column = editorWidth(editorWidthSetting_, w);
    column_->setFixedWidth(column);
    column_->setFixedHeight(std::max(0, h));
    // With h = 800 the parts are 336, 400 and 400 high, 1136 together, so the column can scroll by
    // 336. At 0 the editor box starts 64 above the middle; at the maximum it starts at the top
    // edge.
    topSpace_->setFixedHeight(std::max(0, h / 2 - 64));
    editorBox_->setFixedHeight(std::max(0, h / 2));
    bottomSpace_->setFixedHeight(std::max(0, h / 2));
}

void ZenModePanel::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    relayout();
    // Only the opening puts the caret at the end: a resize later (the window maximised)
    // leaves it, and the focus, where the author has them.
    if (!placed_)
        afterLayout();
}

void ZenModePanel::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    afterLayout();
    // The editor takes ownership of the effect, and setting a null effect when the fade ends
    // deletes it, so the text is then painted directly again. The guarded pointer covers a panel
    // closed during the fade.
    auto *fade = new QGraphicsOpacityEffect(editor_->editor());
    editor_->editor()->setGraphicsEffect(fade);
    Motion::animate(fade, "opacity", 0.0, 1.0, 500, QEasingCurve::OutCubic,
                    [view = QPointer<QWidget>(editor_->editor())] {
                        if (view)
                            view->setGraphicsEffect(nullptr);
                    });
}

// The zero timer fires once control is back in the event loop, and is dropped if the panel is
// destroyed first.
void ZenModePanel::afterLayout()
{
    // After the frame: the caret at the end, the focus in the editor, the column at its end.
    QTimer::singleShot(0, this, [this] {
        // A pass that runs while the panel is hidden does not count as the opening, so a later
        // resize may still place the caret.
        if (isVisible())
            placed_ = true;
        RozedizeruTextField *field = editor_->editor()->textField();
        // textCursor() returns a copy, so the moved cursor has to be set back on the field.
        QTextCursor cursor = field->textCursor();
        cursor.movePosition(QTextCursor::End);
        field->setTextCursor(cursor);
        editor_->focus();
        // Comes last so that it replaces any scroll the caret's move has just started.
        scrollColumnTo(column_->verticalScrollBar()->maximum(), 200, true);
    });
}

// Only the counts are refreshed here; the text itself goes back through the textChanged
// connection, which knows the changed range.
void ZenModePanel::onEdit()
{
    showCount();
}

void ZenModePanel::writeBack(TextChange change)
{
    // An edit that followOpener() is making came from the opener and must not be sent back to it.
    if (!onChange_ || following_)
        return;
    // While this is set, followOpener() ignores the opener's own change signal. That covers the
    // callback only while it runs, so it has to apply the change before it returns.
    const QScopedValueRollback writing(writingBack_, true);
    onChange_(change, editor_->getContent());
}

void ZenModePanel::followOpener()
{
    if (writingBack_ || !opener_)
        return;
    // Only the places that differ are edited: the caret keeps its place in the rest.
    const QScopedValueRollback following(following_, true);
    editor_->replaceText(opener_->text());
}

void ZenModePanel::showCount()
{
    // With 120 words and 15 tokens the label shows 135 when punctuation counts, else 120.
    const int count = includePunctuation_ ? editor_->wordCount() + editor_->tokenCount() : editor_->wordCount();
    wordCount_->showCount(count);
    auto *bar = static_cast<GoalBar *>(goalBar_);
    // The strip uses words alone, whatever the label includes. A goal of 500 started at 1000 words
    // stands at 0.4 with 1200 written; deleting below the start gives 0, and passing the goal
    // stays at 1. The check on the goal also keeps the division from a zero.
    if (marathonStarted_ && wordGoal_ > 0)
        bar->setValue(std::min(1.0, qreal(std::max(0, editor_->wordCount() - startWords_)) / wordGoal_));
    else
        bar->setValue(std::nullopt);
}

void ZenModePanel::keepCursorCentered(qreal position, qreal lineHeight)
{
    // An emptied text goes straight to the top. The running scroll is stopped first, or its next
    // step would overwrite the 0.
    if (editor_->getContent().isEmpty()) {
        lastCaret_ = 0;
        if (scroll_)
            scroll_->stop();
        column_->verticalScrollBar()->setValue(0);
        return;
    }
    // A move of up to one line leaves the column still and does not update lastCaret_, so small
    // steps add up. With a line height of 32 and the last caret at 0, a caret at 32 does nothing,
    // and one at 64 scrolls to 96.
    if (std::abs(lastCaret_ - position) <= lineHeight)
        return;
    lastCaret_ = position;
    scrollColumnTo(int(std::lround(position + lineHeight)), 200, false);
}

void ZenModePanel::scrollColumnTo(int value, int ms, bool fastOut)
{
    QScrollBar *bar = column_->verticalScrollBar();
    if (scroll_)
        scroll_->stop();
    // Clamped to the range the bar has now, so a caret far down the text scrolls no further than
    // the column's end. The animation starts from the bar's present value, which lets an
    // interrupted scroll go on without a jump.
    const int target = std::clamp(value, bar->minimum(), bar->maximum());
    scroll_ = Motion::animate(bar, "value", bar->value(), target, ms,
                              fastOut ? zenScrollCurve() : QEasingCurve(QEasingCurve::InOutCubic));
}

// Has to run before the zen controller or the panel is asked for through UiFactories.
void zen_mode::registerFactories()
{
    UiFactories::zenController.set([](QString initialText, qreal lineHeight, QObject *parent) -> TextEditingController * {
        return new ZenTextEditingController(std::move(initialText), parent, lineHeight);
    });
    UiFactories::zenModePanel.set(
        [](QString text, ZenModePanel::OnChange onChange, TextEditingController *opener) -> QWidget * {
            // No parent is passed, so whoever asks for the panel has to take ownership of it.
            return new ZenModePanel(std::move(text), std::move(onChange), opener);
        });
}
