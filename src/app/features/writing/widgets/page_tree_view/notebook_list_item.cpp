/*
 * Shows the current notebook above the tree and starts the actions on it. State flows one way: the
 * PageTreeBloc state is rendered into a local copy of the notebook, and the title, menu and
 * dialogs read that copy. Actions do not alter the copy; they send events or calls to the holders,
 * and the header follows when a different notebook comes back. Work that ends later, in a dialog
 * callback or after an await, keeps the context pointer or a guarded pointer to the widget,
 * because the widget may be gone by then. The context itself must outlive them all.
 */
#include "app/features/writing/widgets/page_tree_view/notebook_list_item.h"

#include "app/core/global/plain_text.h"
#include "app/core/localization/language_change.h"
#include "app/core/state/async.h"
#include "app/core/state/binding.h"
#include "app/core/theme/text_style.h"
#include "app/core/theme/theme_application.h"
#include "app/features/writing/bloc/writing_bloc.h"
#include "app/features/writing/bloc/page_tree_bloc.h"
#include "app/features/writing/widgets/page_tree_view/page_tree_actions.h"
#include "app/features/writing/widgets/page_tree_view/page_tree_dialogs.h"
#include "app/features/writing/widgets/page_tree_view/page_tree_glyphs.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/hover_icon_button.h"
#include "app/widgets/context_menu/desktop_context_menu.h"
#include "app/widgets/overlay/styled_toast.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

using namespace page_tree_actions;

NotebookListItem::NotebookListItem(const PageTreeContext *context, QWidget *parent)
    : QWidget(parent), context_(context), emoji_(new QLabel), title_(new QLabel)
{
    onLanguageChange(this, [this] { retranslate(); });
    setObjectName(QStringLiteral("notebookListItem"));
    emoji_->setObjectName(QStringLiteral("notebookEmoji"));
    title_->setObjectName(QStringLiteral("notebookTitle"));
    // Plain text is forced because QLabel otherwise guesses the format, and a title such as
    // "<b>x</b>" would be drawn as markup.
    emoji_->setTextFormat(Qt::PlainText);
    title_->setTextFormat(Qt::PlainText);
    emoji_->setFont(defaultFont(14));
    QFont titleFont = defaultFont(12);
    titleFont.setWeight(QFont::Bold);
    title_->setFont(titleFont);
    // Together with the Ignored policy this lets the title take just the width left over. With its
    // normal size hint a long title would claim room for its whole text and press against the
    // buttons.
    title_->setMinimumWidth(0);
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    addStory_ = new HoverIconButton(Glyphs::add, [this] { addStory(); }, 14);
    addStory_->setObjectName(QStringLiteral("addStoryButton"));
    switchNotebook_ = new HoverIconButton(pageTreeGlyphs::switchNotebook(),
                                          [] { page_tree_dialogs::showNotebookListDialog(); }, 14);
    switchNotebook_->setObjectName(QStringLiteral("switchNotebookButton"));
    refresh_ = new HoverIconButton(pageTreeGlyphs::refresh(), [this] {
        // Fetched again around the selected page.
        context_->pageTree->add(PageTreeRefresh());
    }, 14);
    refresh_->setObjectName(QStringLiteral("refreshTreeButton"));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 8, 0);
    row->setSpacing(6);
    row->addWidget(emoji_);
    row->addWidget(title_, 1);
    row->addWidget(addStory_);
    row->addWidget(switchNotebook_);
    row->addWidget(refresh_);
    setFixedHeight(40);

    // The second function filters: states that differ only in something else, such as the tree's
    // nodes, do not render the header again.
    bindState(
        context_->pageTree, this, [this](const PageTreeState &state) { render(state.notebook); },
        [](const PageTreeState &previous, const PageTreeState &next) { return !(previous.notebook == next.notebook); });
    // Done last because it sets tooltips on the three buttons, which must exist by then.
    retranslate();
}

void NotebookListItem::render(const Notebook &notebook)
{
    // Kept whole, not just drawn: the menu, the edit dialog and the delete question take the id
    // and fields from here.
    notebook_ = notebook;
    emoji_->setText(notebook.emojiIcon && !notebook.emojiIcon->isEmpty() ? *notebook.emojiIcon : QStringLiteral("📓"));
    elide();
}

// Tries the notebook's own title, then the name the environment supplies, then the localized
// default. The environment's function may be unset, which counts as an empty name.
QString NotebookListItem::shownTitle() const
{
    if (!notebook_.title.isEmpty())
        return notebook_.title;
    const QString name = context_->environment.defaultNotebookName ? context_->environment.defaultNotebookName()
                                                                   : QString();
    return name.isEmpty() ? VeluLocalizations().defaultNotebook() : name;
}

// Starts from the full title each time, because the label's own text may already be cut and could
// not grow back when the header widens. The tooltip carries the uncut title.
void NotebookListItem::elide()
{
    const QString title = shownTitle();
    title_->setText(title_->fontMetrics().elidedText(title, Qt::ElideRight, std::max(0, title_->width())));
    title_->setToolTip(plainToolTip(title));
}

void NotebookListItem::retranslate()
{
    const VeluLocalizations texts;
    addStory_->setTooltipText(texts.addItem(texts.story()));
    switchNotebook_->setTooltipText(texts.toggleNotebook());
    refresh_->setTooltipText(texts.refresh());
    // The title can be the localized default name, so it has to be set again along with the
    // tooltips.
    elide();
}

void NotebookListItem::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Qt has the layout place the children before this handler runs, so the title label already
    // has its new width here.
    elide();
}

// Built anew for each opening, so texts and entries fit the current language and notebook. A
// stored notebook gets four entries (add, edit, export, delete), the default one two (add,
// export).
QList<DesktopContextMenuItem> NotebookListItem::menuItems()
{
    const VeluLocalizations texts;
    // The default notebook (empty id) can be exported, but neither edited nor deleted.
    const bool stored = !notebook_.id.isEmpty();
    QList<DesktopContextMenuItem> items;
    items.append({Glyphs::add, texts.addItem(texts.story()), [this] { addStory(); }, {}});
    if (stored)
        items.append({Glyphs::edit, texts.edit(), [this] { editNotebook(); }, {}});
    items.append({Glyphs::exportFile, texts.export_(), [this] { launch(exportNotebook(notebook_), QStringLiteral("exporting the notebook")); }, {}});
    if (stored)
        items.append({Glyphs::delete_, texts.delete_(), [this] { deleteNotebook(); }, {}});
    return items;
}

void NotebookListItem::contextMenuEvent(QContextMenuEvent *event)
{
    if (auto *overlay = DesktopContextMenuOverlay::of(this))
        overlay->showMenu(menuItems());
    // Accepted even when no overlay was found, which keeps the event from travelling on to the
    // parent widget.
    event->accept();
}

void NotebookListItem::addStory()
{
    // The callback captures this pointer instead of the widget, so it still works if the header is
    // destroyed while the dialog is open.
    const PageTreeContext *context = context_;
    page_tree_dialogs::showStoryDialog(FormType::create, notebook_.id, std::nullopt, [context](Story story) {
        // Read when the dialog reports, not when it opens, so nodes that changed in between are
        // kept. The new story goes to the end.
        QList<TreeNode> nodes = context->tree().nodes();
        nodes.append(newStoryNode(story));
        reload(*context, std::move(nodes));
        StyledToast::success(VeluLocalizations().addSuccess());
    });
}

void NotebookListItem::editNotebook()
{
    Notebook edited;
    edited.title = notebook_.title;
    edited.id = notebook_.id;
    edited.emojiIcon = notebook_.emojiIcon;
    edited.style = notebook_.style;
    edited.status = 0;
    const PageTreeContext *context = context_;
    page_tree_dialogs::showNotebookDialog(FormType::edit, edited, [context](Notebook notebook) {
        NotebookUpdated event;
        event.notebook = std::move(notebook);
        // The header is not touched here; the holder gets the event, and the binding from the
        // constructor renders the outcome.
        context->pageTree->add(std::move(event));
        StyledToast::success(VeluLocalizations().updateSuccess());
    });
}

// Takes the notebook by value, as the header may switch to another one during the export. No
// member is used after the await, so the widget need not survive it.
QCoro::Task<void> NotebookListItem::exportNotebook(Notebook notebook)
{
    QPointer<NotebookListItem> self(this);
    // For the default notebook the empty id and the user's id export that user's one.
    auto task = context_->pageTree->exportNotbook(notebook.id, context_->userId());
    const DataResponse<bool> response = co_await std::move(task);
    showExportOutcome(response);
}

void NotebookListItem::deleteNotebook()
{
    // Fixed before the question is asked: what gets deleted is the notebook the user was asked
    // about, even if the header shows another by the time of the answer.
    const QString id = notebook_.id;
    QPointer<NotebookListItem> self(this);
    confirmThen(VeluLocalizations().confirmDeleteNotebook(), [self, id] {
        if (self)
            launch(self->deleteConfirmed(id), QStringLiteral("deleting the notebook"));
    });
}

QCoro::Task<void> NotebookListItem::deleteConfirmed(QString notebookId)
{
    const PageTreeContext *context = context_;
    QPointer<NotebookListItem> self(this);
    auto task = context->pageTree->deleteItem(notebookId, WritingItemType::notebook);
    const DataResponse<bool> response = co_await std::move(task);
    // Checked after the await, where the widget may have been destroyed. In that case, or on a
    // failed delete, the tree and the editor are left as they are.
    if (!self || !response.success)
        co_return;
    // The tree shows the default notebook; the editor shows nothing.
    PageTreeFetched fetch;
    fetch.author = context->userId();
    context->pageTree->add(std::move(fetch));
    context->writing->add(WritingItemEmpty());
    StyledToast::success(VeluLocalizations().deleteSuccess());
}
