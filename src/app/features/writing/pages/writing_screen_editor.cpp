#include "app/features/writing/pages/writing_screen.h"

#include "app/core/di/ui_factories.h"

#include "app/core/platform/platform_os.h"
#include "app/core/state/binding.h"
#include "app/core/theme/text_style.h"
#include "app/core/theme/theme_application.h"
#include "app/features/editor/rozedizeru/rozedizeru.h"
#include "app/features/editor/rozedizeru/rozedizeru_body.h"
#include "app/features/editor/rozedizeru/rozedizeru_text_field.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/features/writing/bloc/writing_bloc.h"
#include "app/core/global/global.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/overlay/styled_toast.h"
#include "app/widgets/word_count/word_count_text.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QScrollBar>
#include <optional>
#include <algorithm>

// The open page's editor: its title and text, where they stand in the area, and what an
// edit or a pulled change does with them.

namespace {

int fontSizeOf(const DesktopSetting &setting)
{
    if (setting.fontSize == QLatin1String("small"))
        return 14;
    if (setting.fontSize == QLatin1String("large"))
        return 18;
    if (setting.fontSize == QLatin1String("extraLarge"))
        return 20;
    if (setting.fontSize == QLatin1String("custom"))
        return setting.customFontSize;
    return 16;
}

// The editor column's surface: a rounded card over a custom background, else nothing.
class EditorColumn : public QWidget {
public:
    EditorColumn(bool card, QWidget *parent = nullptr) : QWidget(parent), card_(card)
    {
        setObjectName(QStringLiteral("editorColumn"));
    }
    bool isCard() const { return card_; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!card_)
            return;
        QColor color = currentTokens().card;
        color.setAlphaF(0.95);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 24, 24);
        p.fillPath(path, color);
    }

private:
    bool card_;
};

// The title field: a single line under a hairline that thickens while focused.
class TitleField : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QLineEdit::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal width = hasFocus() ? 1.0 : 0.5;
        p.setPen(QPen(currentTokens().divider, width));
        p.drawLine(QPointF(0, height() - width / 2), QPointF(this->width(), height() - width / 2));
    }
};

} // namespace

void WritingScreen::buildEditor(const Page &page)
{
    if (page.id.isEmpty()) {
        show(View::nothing, blank_);
        return;
    }
    // The same page built again (a new setting, look or language), or shown again by a
    // screen made anew (back from the card window): the caret and the scrolled place stay
    // where the author was, so the next key goes there.
    std::optional<WritingEditorPlace> place;
    if (editor_ && currentPage_.id == page.id)
        place = placeInEditor();
    else if (!editor_ && writing_)
        place = writing_->placeOf(page.id);
    currentPage_ = page;
    lastTitle_ = page.title.trimmed();

    const DesktopSetting setting = desktopSetting();
    releaseEditor();
    std::unique_ptr<Rozedizeru> previous = std::move(editor_);
    QPointer<QWidget> previousArea = editorArea_;

    // The editor shows the open page's text, which the holder's document keeps: an editor
    // made again shows the same text, with its undo history.
    editor_ = std::make_unique<Rozedizeru>(writing_->document()->controller(), setting.isAutoIndent,
                                           setting.fontFamily, setting.fontSize, [this] { onUpdate(); });
    Rozedizeru *editor = editor_.get();

    auto *area = new QWidget;
    area->setObjectName(QStringLiteral("editorArea"));
    auto *column = new EditorColumn(!backgroundPath_.isEmpty(), area);
    editorColumn_ = column;
    auto *columnLayout = new QVBoxLayout(column);
    if (column->isCard())
        columnLayout->setContentsMargins(24, 12, 24, 24);
    else
        columnLayout->setContentsMargins(0, 0, 0, 24);
    columnLayout->setSpacing(0);

    titleField_ = new TitleField(column);
    titleField_->setObjectName(QStringLiteral("titleField"));
    titleField_->setFrame(false);
    titleField_->setAttribute(Qt::WA_MacShowFocusRect, false);
    TextStyle titleStyle;
    titleStyle.fontSize = fontSizeOf(setting) * 1.2;
    titleStyle.fontWeight = QFont::DemiBold;
    if (!setting.fontFamily.isEmpty() && setting.fontFamily != QLatin1String("system"))
        titleStyle.fontFamily = setting.fontFamily;
    const QFont titleFont = titleStyle.toFont(font(), defaultFontFamilies());
    titleField_->setFont(titleFont);
    // The editor's family over the application style sheet's.
    const QString titleFamily = titleStyle.fontFamily ? fontFamilyDeclaration(titleFont.families()) : QString();
    titleField_->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; %1 }").arg(titleFamily));
    titleField_->setMinimumHeight(QFontMetrics(titleField_->font()).height() * 2);
    titleField_->setPlaceholderText(VeluLocalizations().untitledPage());
    titleField_->setText(page.title);
    titleField_->setCursorPosition(0);
    connect(titleField_, &QLineEdit::textEdited, this, &WritingScreen::onTitleEdited);
    // Enter ends the title: the keys go on in the text, where its caret was.
    connect(titleField_, &QLineEdit::returnPressed, this, [editor] { editor->editor()->textField()->setFocus(Qt::OtherFocusReason); });
    notSavedMark_ = new QLabel(column);
    notSavedMark_->setObjectName(QStringLiteral("notSavedMark"));
    notSavedMark_->setTextFormat(Qt::PlainText);
    notSavedMark_->setForegroundRole(QPalette::PlaceholderText);
    QFont markFont = notSavedMark_->font();
    if (markFont.pointSizeF() > 0)
        markFont.setPointSizeF(markFont.pointSizeF() * 0.85);
    notSavedMark_->setFont(markFont);
    QLabel *mark = notSavedMark_;
    bindState(writing_->saveStatus(), mark, [mark](const PageSaveState &state) { mark->setVisible(state.failing); });
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(8);
    titleRow->addWidget(titleField_, 1);
    titleRow->addWidget(notSavedMark_, 0, Qt::AlignVCenter);
    columnLayout->addLayout(titleRow);
    // The text lies on the main screen (or the card) itself, not on a box of its own.
    QWidget *text = editor_->editor()->textField();
    QPalette see = text->palette();
    see.setColor(QPalette::Base, Qt::transparent);
    text->setPalette(see);
    static_cast<QAbstractScrollArea *>(text)->viewport()->setAutoFillBackground(false);
    columnLayout->addWidget(editor_->editor(), 1);

    toolColumn_ = buildToolColumn();
    toolColumn_->setParent(area);
    // The column is placed by hand: when what it holds grows or shrinks (the marathon
    // clock appears, the count gains a digit) it is placed again.
    toolColumn_->installEventFilter(this);

    editorArea_ = area;
    content_->addWidget(area);
    bindShortcuts(area);
    show(View::editor, area);
    layOutEditorArea();
    // Where the keys go when the window gets the focus back (a closed dialog whose
    // widget that had the focus went with the editor it replaced).
    setFocusProxy(editor_->editor()->textField());
    if (place) {
        QTextEdit *field = editor_->editor()->textField();
        const int last = std::max(0, field->document()->characterCount() - 1);
        QTextCursor cursor = field->textCursor();
        cursor.setPosition(std::clamp(place->anchor, 0, last));
        cursor.setPosition(std::clamp(place->position, 0, last), QTextCursor::KeepAnchor);
        field->setTextCursor(cursor);
        // Once the new field is laid out at its size.
        QPointer<QTextEdit> shown(field);
        const int scrolled = place->scrolled;
        QTimer::singleShot(0, field, [shown, scrolled] {
            if (shown)
                shown->verticalScrollBar()->setValue(scrolled);
        });
    }
    takeCaret(previousArea);
    if (previousArea) {
        content_->removeWidget(previousArea);
        previousArea->deleteLater();
    }
    previous.reset();
}

bool WritingScreen::keepEditor(const Page &page)
{
    if (!editor_ || !editorArea_ || page.id != currentPage_.id)
        return false;
    currentPage_ = page;
    // The title stored is the field's, unless it was changed elsewhere meanwhile.
    if (titleField_ && page.title != savedTitle()) {
        titleField_->setText(page.title);
        lastTitle_ = page.title.trimmed();
    }
    show(View::editor, editorArea_);
    layOutEditorArea();
    takeCaret(editorArea_);
    return true;
}

WritingEditorPlace WritingScreen::placeInEditor() const
{
    const QTextEdit *field = editor_->editor()->textField();
    return WritingEditorPlace{currentPage_.id, field->textCursor().anchor(), field->textCursor().position(),
                                    field->verticalScrollBar()->value()};
}

void WritingScreen::releaseEditor()
{
    if (!editor_)
        return;
    if (writing_ && !currentPage_.id.isEmpty())
        writing_->rememberPlace(placeInEditor());
    editor_->dispose();
}

QString WritingScreen::savedTitle() const
{
    const QString title = titleField_ ? titleField_->text().trimmed() : QString();
    return title.isEmpty() ? VeluLocalizations().untitledPage() : title;
}

void WritingScreen::takeCaret(const QWidget *previousArea)
{
    // An opened page takes the caret, as an author expects to type at once; without it
    // the window's first focusable widget, a tool button, would have the keys, and a
    // typed space would press it. A text field elsewhere keeps its focus (the search
    // box, a dialog's field). The field is often not shown yet (the window or the new
    // view appears later in this turn), so the focus is given again on the next turn.
    const auto typingElsewhere = [](const QWidget *except) {
        QWidget *focused = QApplication::focusWidget();
        return focused && !(except && except->isAncestorOf(focused)) &&
               (qobject_cast<QLineEdit *>(focused) || qobject_cast<QTextEdit *>(focused) ||
                qobject_cast<QPlainTextEdit *>(focused));
    };
    QPointer<QWidget> field = editor_->editor()->textField();
    QPointer<QWidget> area = editorArea_;
    if (!typingElsewhere(previousArea))
        field->setFocus(Qt::OtherFocusReason);
    QTimer::singleShot(0, field, [field, area, typingElsewhere] {
        if (field && !field->hasFocus() && !typingElsewhere(area))
            field->setFocus(Qt::OtherFocusReason);
    });
}

void WritingScreen::layOutEditorArea()
{
    if (!editorArea_ || !editorColumn_)
        return;
    QWidget *area = editorArea_;
    const int available = area->width() > 0 ? area->width() : content_->width();
    const int areaHeight = area->height() > 0 ? area->height() : content_->height();
    const int mediaWidth = Global::mediaSize.width() > 0 ? int(Global::mediaSize.width()) : window()->width();
    const QSize hint = toolColumn_ ? toolColumn_->sizeHint() : QSize();
    const int toolWidth = std::max(hint.width(), 30);
    // However narrow the area (the smallest window beside the open side menu), the text
    // keeps clear of the side menu and the tool column keeps its room: each side of the
    // column is at least the tool column with 8 px on either hand.
    const int leastSide = toolWidth + 16;
    const int columnWidth = std::max(
        0, std::min(editorWidth(desktopSetting().editorWidth, mediaWidth), available - 2 * leastSide));
    const int side = (available - columnWidth) / 2;
    editorColumn_->setGeometry(side, 0, columnWidth, areaHeight);
    if (toolColumn_) {
        const int x = side + columnWidth + std::max(0, side - 8 - toolWidth);
        toolColumn_->setGeometry(x, std::max(0, areaHeight - 16 - hint.height()), toolWidth, hint.height());
    }
}

void WritingScreen::onTitleEdited(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed == lastTitle_)
        return;
    lastTitle_ = trimmed;
    onUpdate();
}

void WritingScreen::onUpdate()
{
    if (!editor_)
        return;
    if (wordCount_)
        wordCount_->showCount(wordCount_->includesPunctuation() ? editor_->wordCount() + editor_->tokenCount()
                                                                : editor_->wordCount());
    // A text from elsewhere (a pull, a merge, a restore) is no edit of the author's.
    if (writing_->document()->replacing())
        return;
    lastEditTime_ = PlatformServices::clock().now();
    // The marathon's steps: the edit is its clock's last activity, the count its goal check's.
    UiFactories::marathonPageChanged.make(marathonClock_, wordCount_ ? wordCount_->count() : 0, *lastEditTime_);
    // No content: the save reads the editor's text when it is written.
    PageUpdated event;
    event.title = savedTitle();
    event.pageId = currentPage_.id;
    event.refetch = false;
    event.snapshotInterval = snapshotInterval_;
    writing_->add(std::move(event));
}

void WritingScreen::onPagePulled(const WritingState &state)
{
    const VeluLocalizations l10n;
    if (state.pullNotice.elsewhere) {
        const QString &title = *state.pullNotice.elsewhere;
        StyledToast::info(state.pullNotice.textGaveWay    ? l10n.namedPageTakenFromElsewhere(title)
                          : state.pullNotice.titleGaveWay ? l10n.namedPageRenamedElsewhere(title)
                                                          : l10n.namedPageChangedElsewhere(title));
        return;
    }
    if (state.pullNotice.merged) {
        if (editor_ && view_ == View::editor && state.currentPage.id == currentPage_.id)
            showPulledText(state.currentPage);
        if (state.pullNotice.keptBoth)
            StyledToast::info(state.pullNotice.textGaveWay    ? l10n.pageTakenFromElsewhere()
                              : state.pullNotice.titleGaveWay ? l10n.pageRenamedElsewhere()
                                                              : l10n.pageChangedElsewhere());
        return;
    }
    if (state.pullNotice.keptBoth) {
        StyledToast::info(VeluLocalizations().pageChangedElsewhere());
        return;
    }
    if (editor_ && view_ == View::editor && state.currentPage.id == currentPage_.id)
        showPulledText(state.currentPage);
}

void WritingScreen::showPulledText(const Page &page)
{
    // The text is in the document already (as edits of what changed: the caret stayed
    // after the text it followed); the title field follows.
    if (titleField_ && titleField_->text() != page.title) {
        const int at = titleField_->cursorPosition();
        titleField_->setText(page.title);
        titleField_->setCursorPosition(std::min(at, int(page.title.size())));
    }
    lastTitle_ = page.title.trimmed();
    currentPage_ = page;
}
