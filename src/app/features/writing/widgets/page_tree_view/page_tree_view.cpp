/*
 * Shows the page tree and turns what the user does on its rows into events for two holders, one
 * for the tree and one for the open page. State comes back one way: render builds controller_ from
 * a loaded state and gives its nodes to tree_, while the handlers look a row up in controller_,
 * make a changed list and send it with reload. Longer actions are coroutines started with launch;
 * they take copies of their arguments, and after a wait they check that the view still exists
 * before they touch it.
 */
#include "app/features/writing/widgets/page_tree_view/page_tree_view.h"

#include "app/core/localization/language_change.h"
#include "app/core/di/ui_factories.h"
#include "app/core/di/injector.h"
#include "app/core/state/async.h"
#include "app/core/state/binding.h"
#include "app/core/theme/text_style.h"
#include "app/core/theme/theme_application.h"
#include "app/features/writing/bloc/writing_bloc.h"
#include "app/features/writing/bloc/page_tree_bloc.h"
#include "app/features/writing/widgets/page_tree_view/notebook_list_item.h"
#include "app/features/writing/widgets/page_tree_view/page_tree.h"
#include "app/features/writing/widgets/page_tree_view/page_tree_actions.h"
#include "app/features/writing/widgets/page_tree_view/page_tree_dialogs.h"
#include "app/features/writing/widgets/page_tree_view/page_tree_environment.h"
#include "app/features/writing/widgets/page_tree_view/page_tree_glyphs.h"
#include "app/features/writing/widgets/page_tree_view/page_tree_rows.h"
#include "app/features/writing/widgets/page_tree_view/page_tree_shimmer.h"
#include "app/features/writing/widgets/page_tree_view/story_list_item.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/hover_icon_button.h"
#include "app/widgets/context_menu/desktop_context_menu.h"
#include "app/widgets/overlay/motion.h"
#include "app/widgets/overlay/styled_loading.h"
#include "app/widgets/overlay/styled_toast.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace page_tree_actions;
using page_tree_rows::Kind;
using page_tree_rows::kindOf;

PageTreeView::PageTreeView(PageTreeBloc *pageTree, WritingBloc *writing, PageTreeEnvironment environment,
                           QWidget *parent)
    : QWidget(parent), stack_(new QStackedWidget), shimmer_(new PageTreeShimmer), content_(new QWidget),
      allPages_(new QLabel)
{
    onLanguageChange(this, [this] { retranslate(); });
    setObjectName(QStringLiteral("pageTreeView"));
    context_.pageTree = pageTree;
    context_.writing = writing;
    context_.environment = std::move(environment);
    // The address of the member, not of one build: render assigns into controller_, so whoever
    // holds the context sees the new build through the same pointer.
    context_.controller = &controller_;

    allPages_->setObjectName(QStringLiteral("allPagesTitle"));
    allPages_->setTextFormat(Qt::PlainText);
    QFont titleFont = defaultFont(12);
    titleFont.setWeight(QFont::DemiBold);
    allPages_->setFont(titleFont);
    restoreButton_ = new HoverIconButton(Glyphs::delete_, [] { page_tree_dialogs::showPageRestoreDialog(); });
    restoreButton_->setObjectName(QStringLiteral("restorePageButton"));
    recentButton_ = new HoverIconButton(pageTreeGlyphs::recent(), [] { page_tree_dialogs::showRecentOpenDialog(); });
    recentButton_->setObjectName(QStringLiteral("recentOpenButton"));

    // The header and the story rows get the address of context_, so its fields are filled before
    // either is made.
    header_ = new NotebookListItem(&context_);
    tree_ = new PageTree;
    stories_ = new StoryListItem(&context_, this);

    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(16, 8, 8, 0);
    titleRow->setSpacing(4);
    titleRow->addWidget(allPages_, 1);
    titleRow->addWidget(restoreButton_);
    titleRow->addWidget(recentButton_);

    auto *column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(titleRow);
    column->addWidget(header_);
    column->addWidget(tree_, 1);

    // QStackedWidget makes the first widget added its current one, so the shimmer shows until a
    // loaded state arrives.
    stack_->addWidget(shimmer_);
    stack_->addWidget(content_);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack_);

    // The tree reports rows by key and not by node: a rebuild may replace the nodes at any time,
    // so each handler looks the key up again and gives up when it is gone.
    connect(tree_, &PageTree::rowTapped, this, &PageTreeView::onTap);
    connect(tree_, &PageTree::expanderToggled, this, &PageTreeView::onExpander);
    connect(tree_, &PageTree::rowMenuRequested, this, [this](const QString &key) { onRowMenu(key); });
    connect(tree_, &PageTree::downloadTapped, this, &PageTreeView::onDownload);
    connect(tree_, &PageTree::storyAddTapped, this, [this](const QString &key) {
        if (const TreeNode *node = controller_.find(key))
            stories_->addPage(*node);
    });

    bindState(
        context_.pageTree, this, [this](const PageTreeState &state) { render(state); },
        [](const PageTreeState &, const PageTreeState &next) { return next.status != PageTreeStatus::notebookUpdated; });
    // The build of the tree a download refreshed ends that download's loading overlay.
    listenState(
        context_.pageTree, this, [this](const PageTreeState &) { awaitingBuild_.clear(); },
        [](const PageTreeState &, const PageTreeState &next) { return next.status == PageTreeStatus::loaded; });
    listenState(
        context_.writing, this, [this](const WritingState &state) { followOpenPage(state); },
        [](const WritingState &, const WritingState &next) { return next.status == WritingStatus::pageUpdated; });
    // Runs last, as it sets texts on the title, both buttons and the tree, which must exist by
    // then.
    retranslate();
}

// The holders come from the injector and are kept as plain pointers, so they must outlive the
// view.
PageTreeView::PageTreeView(QWidget *parent)
    : PageTreeView(&injector.get<PageTreeBloc>(), &injector.get<WritingBloc>(), applicationPageTreeEnvironment(), parent)
{
}

PageTreeView::~PageTreeView() = default;

bool PageTreeView::isShowingTree() const
{
    return stack_->currentWidget() == content_;
}

void PageTreeView::retranslate()
{
    const VeluLocalizations texts;
    allPages_->setText(texts.allPages());
    restoreButton_->setTooltipText(texts.restorePage());
    recentButton_->setTooltipText(texts.recentOpen());
    tree_->setButtonTexts(texts.addItem(texts.page()), texts.downloadContent());
}

void PageTreeView::render(const PageTreeState &state)
{
    // Just the visible widget changes here: controller_ keeps the last build during a fetch, so
    // flows still waiting can look their rows up.
    if (state.status == PageTreeStatus::loading) {
        stack_->setCurrentWidget(shimmer_);
        return;
    }
    if (state.status != PageTreeStatus::loaded)
        return;
    // Expanded to the selected row here only: the state keeps what it was given, and
    // nothing is sent back (the user's expander clicks are the only expansions sent).
    const TreeController shown(state.treeList, state.selectedPageId, &controller_);
    // Two builds are needed: the first wraps the holder's list so that expandTo can work on it,
    // the second wraps the expanded list and becomes the one the handlers search.
    controller_ = TreeController(shown.expandTo(state.selectedPageId), state.selectedPageId, &shown);
    tree_->showNodes(controller_.nodes(), state.selectedPageId);
    // The fade runs when the content takes over from the shimmer. A reload while the tree is
    // already visible, such as opening a story, skips it and does not flicker.
    if (stack_->currentWidget() != content_) {
        stack_->setCurrentWidget(content_);
        auto *fade = new QGraphicsOpacityEffect(tree_);
        // Setting an effect deletes the one before it. If a second load starts a new fade within
        // the 500 ms, the deferred call below finds another pointer than its own and leaves the
        // new fade in place; it compares the old pointer without reading through it.
        tree_->setGraphicsEffect(fade);
        QPointer<PageTree> tree(tree_);
        // The effect goes once faded in (it slows every paint); later, as it owns the
        // animation that is reporting its end.
        Motion::animate(fade, "opacity", 0.0, 1.0, 500, QEasingCurve::Linear, [tree, fade] {
            QTimer::singleShot(0, tree, [tree, fade] {
                if (tree && tree->graphicsEffect() == fade)
                    tree->setGraphicsEffect(nullptr);
            });
        });
    }
}

// Brings the row of the open page in line with the editor's state, such as a changed title or sync
// status. A page that is not in this tree is ignored.
void PageTreeView::followOpenPage(const WritingState &state)
{
    const Page &page = state.currentPage;
    const TreeNode *node = controller_.find(page.id);
    if (!node)
        return;
    if (node->data.syncStatsus == SyncItemStatus::onDemand) {
        // Its content has arrived: the whole tree is fetched again, which also drops
        // the row's download button.
        PageTreeRefresh refresh;
        refresh.id = page.id;
        refresh.selectedPageId = page.id;
        context_.pageTree->add(std::move(refresh));
        return;
    }
    // The node found belongs to controller_, so a copy is changed and replace makes the new list
    // from it.
    TreeNode relabelled = *node;
    relabelled.label = page.title;
    relabelled.data = relabelled.data.copyWith(std::nullopt, page.syncStatus);
    reload(context_, controller_.replace(page.id, std::move(relabelled)), page.id);
}

void PageTreeView::onTap(const QString &key)
{
    const TreeNode *node = controller_.find(key);
    if (!node)
        return;
    switch (kindOf(*node)) {
    case Kind::story: {
        TreeNode toggled = *node;
        toggled.expanded = !toggled.expanded;
        // No page id is given, so opening or closing a story leaves the selection as it was.
        reload(context_, controller_.replace(key, std::move(toggled)));
        return;
    }
    case Kind::group:
        return; // only its expander opens it
    case Kind::page:
        break;
    }
    // Checked after the stories have been dealt with: during a marathon stories still open and
    // close, but another page cannot be opened.
    if (context_.marathonRunning()) {
        StyledToast::fail(VeluLocalizations().marathonInProgress());
        return;
    }
    // Two holders have to hear of the tap: PageSelected gives the tree its new selection along
    // with the list expanded to it, and PageFetched asks the writing holder for the page itself.
    PageSelected selected;
    selected.id = key;
    selected.treeList = controller_.expandTo(key);
    context_.pageTree->add(std::move(selected));
    context_.writing->add(PageFetched{.pageId = key});
}

void PageTreeView::onExpander(const QString &key, bool expanded)
{
    const TreeNode *node = controller_.find(key);
    if (!node)
        return;
    TreeNode toggled = *node;
    // Takes the state the expander reports instead of flipping the stored one, so a signal that
    // comes twice does no harm.
    toggled.expanded = expanded;
    reload(context_, controller_.replace(key, std::move(toggled)));
}

QList<DesktopContextMenuItem> PageTreeView::menuItems(const QString &key)
{
    const TreeNode *found = controller_.find(key);
    if (!found)
        return {};
    // The entries run long after this returns, when a rebuild may have freed the node behind the
    // pointer. They therefore capture this copy, or just its key.
    const TreeNode node = *found;
    const VeluLocalizations texts;
    QList<DesktopContextMenuItem> items;
    switch (kindOf(node)) {
    case Kind::story:
        return stories_->menuItems(node);
    case Kind::group:
        items.append({pageTreeGlyphs::childPage(), texts.addItem(texts.childPage()), [this, node] { addChildPage(node); }, {}});
        items.append({Glyphs::edit, texts.edit(), [this, node] { editGroup(node); }, {}});
        items.append({Glyphs::delete_, texts.delete_(), [this, node] { deleteRow(node); }, {}});
        return items;
    case Kind::page:
        break;
    }
    // A page kept on the server only has no entries until its content is here.
    if (node.data.onDemand)
        return items;
    // A child page gets no entry for adding another, and pages added here are made as child pages,
    // so this menu nests pages one level deep.
    if (!node.data.isChildPage)
        items.append({pageTreeGlyphs::childPage(), texts.addItem(texts.childPage()), [this, node] { addChildPage(node); }, {}});
    // The shortcut text is a label only: the key belongs to the editor.
    items.append({Glyphs::exportFile, texts.export_(), [this, id = node.key] { exportPage(id); }, QStringLiteral("Ctrl+Alt+E")});
    items.append({Glyphs::delete_, texts.delete_(), [this, node] { deleteRow(node); }, {}});
    items.append(DesktopContextMenuItem::divider());
    items.append({pageTreeGlyphs::upload(), texts.syncToCloud(), [this, id = node.key] { syncToCloud(id); }, {}});
    items.append({pageTreeGlyphs::download(), texts.syncToLocal(), [this, id = node.key] { syncToLocal(id); }, {}});
    return items;
}

void PageTreeView::onRowMenu(const QString &key)
{
    const QList<DesktopContextMenuItem> items = menuItems(key);
    // Empty for a row that has gone and for an on-demand page; neither opens a menu.
    if (items.isEmpty())
        return;
    if (auto *overlay = DesktopContextMenuOverlay::of(this))
        overlay->showMenu(items);
}

// --- page and group actions ---

void PageTreeView::addChildPage(const TreeNode &node)
{
    launch(addChildPageFlow(node), QStringLiteral("adding a child page"));
}

// Takes the node by value, as the parameter then lives in the coroutine's frame; a reference would
// dangle once the caller has returned during the wait.
QCoro::Task<void> PageTreeView::addChildPageFlow(TreeNode node)
{
    QPointer<PageTreeView> self(this);
    // The node's parent is the story of a top-level page or group.
    auto task = context_.pageTree->createPage(node.data.parentId, VeluLocalizations().untitledPage(),
                                              context_.userId(), node.key);
    const DataResponse<Page> created = co_await std::move(task);
    // self is tested first: if the view has been destroyed during the wait, no member may be read.
    if (!self || !created.success || !created.data)
        co_return;
    const Page &page = *created.data;
    // The tree may have changed during the wait. If the parent row has gone there is nowhere to
    // put the new page, and the flow ends without a toast.
    if (!controller_.find(node.key))
        co_return;
    // Works on the current controller_ and not on the node captured at the start, so edits made
    // during the wait are kept.
    const TreeController added = controller_.addLastChild(node.key, newPageNode(page, node.key, true));
    // The new node sits under a parent that may be collapsed; expandTo opens the way to it, and
    // its id becomes the selection.
    reload(context_, added.expandTo(page.id), page.id);
    context_.writing->add(PageFetched{.pageId = page.id});
    StyledToast::success(VeluLocalizations().addSuccess());
}

void PageTreeView::exportPage(const QString &id)
{
    launch(exportFlow(id), QStringLiteral("exporting the page"));
}

QCoro::Task<void> PageTreeView::exportFlow(QString id)
{
    QPointer<PageTreeView> self(this);
    auto task = context_.pageTree->exportPage(id);
    const DataResponse<bool> response = co_await std::move(task);
    showExportOutcome(response);
}

void PageTreeView::deleteRow(const TreeNode &node)
{
    QPointer<PageTreeView> self(this);
    // The action runs when the user confirms, and the view may be closed before that, so it holds
    // a QPointer and its own copy of the node.
    confirmThen(VeluLocalizations().confirmDelete(), [self, node] {
        if (self)
            launch(self->deleteFlow(node), QStringLiteral("deleting a page"));
    });
}

QCoro::Task<void> PageTreeView::deleteFlow(TreeNode node)
{
    QPointer<PageTreeView> self(this);
    // The group menu leads here too, so a group is also deleted under the page type.
    auto task = context_.pageTree->deleteItem(node.key, WritingItemType::page);
    const DataResponse<bool> response = co_await std::move(task);
    if (!self || !response.success)
        co_return;
    // The store bins the page with its direct children. Each of them may be the open
    // page: the writing holder hears of every one, so an open child shows as deleted
    // instead of being saved back to life by its next keystroke.
    const TreeNode *current = controller_.find(node.key);
    // Collected before the reload, which can replace controller_ and leave current dangling. The
    // children come from the current tree, or from the copy if the row has gone meanwhile. A page
    // A with children B and C gives A, B, C, and so three WritingItemDeleted events.
    QList<QString> binned{node.key};
    for (const TreeNode &child : current ? current->children : node.children)
        binned.append(child.key);
    reload(context_, controller_.remove(node.key));
    for (const QString &id : binned)
        context_.writing->add(WritingItemDeleted{.id = id, .type = WritingItemType::page});
    StyledToast::success(VeluLocalizations().deleteSuccess());
}

void PageTreeView::syncToCloud(const QString &id)
{
    const VeluLocalizations texts;
    // Asked before the dialog, so an offline user does not confirm something that cannot start.
    if (!context_.online()) {
        StyledToast::info(texts.deviceOffline());
        return;
    }
    QPointer<PageTreeView> self(this);
    confirmThen(texts.confirmSyncToCloud(), [self, id] {
        if (self)
            launch(self->uploadFlow(id), QStringLiteral("sending a page"));
    });
}

QCoro::Task<void> PageTreeView::uploadFlow(QString id)
{
    auto task = context_.writing->uploadPage(id);
    // Nothing after this wait reads a member, so the outcome is shown even if the view has been
    // closed.
    const DataResponse<bool> response = co_await std::move(task);
    const VeluLocalizations texts;
    if (response.success)
        StyledToast::success(texts.syncSuccess());
    else
        StyledToast::fail(texts.syncError());
}

void PageTreeView::syncToLocal(const QString &id)
{
    const VeluLocalizations texts;
    if (!context_.online()) {
        StyledToast::info(texts.deviceOffline());
        return;
    }
    QPointer<PageTreeView> self(this);
    confirmThen(texts.confirmSyncToLocal(), [self, id] {
        // Passing true asks for a page that is already here to be fetched again. The download
        // button of an on-demand row passes false and skips the question, as that page's content
        // has yet to arrive.
        if (self)
            launch(self->downloadFlow(id, true), QStringLiteral("fetching a page"));
    });
}

void PageTreeView::onDownload(const QString &key)
{
    // Offline the download cannot start: say so instead of showing an overlay that
    // would wait for nothing.
    if (!context_.online()) {
        StyledToast::info(VeluLocalizations().deviceOffline());
        return;
    }
    launch(downloadFlow(key, false), QStringLiteral("downloading a page"));
}

QCoro::Task<void> PageTreeView::downloadFlow(QString id, bool refetch)
{
    QPointer<PageTreeView> self(this);
    // Held by pointer so that it can change owner: the coroutine keeps it during the fetch, then
    // awaitingBuild_ may keep it until the next loaded state clears the list. If it is not handed
    // over, leaving the coroutine destroys it, also when an exception ends the fetch.
    auto loading = std::make_unique<LoadingScope>();
    PageOnDemandFetched event;
    event.pageId = id;
    event.refetch = refetch;
    // The event is awaited rather than just added, because the status of the tree tested below
    // tells something about this download only once the event has been handled.
    co_await context_.writing->addAndWait(event);
    // A download that arrived refreshes the tree: its overlay stays until that build.
    // One that failed or threw brings no build: the overlay ends here, or its mask would
    // block the window for good.
    if (self && context_.pageTree->state().status == PageTreeStatus::loading)
        awaitingBuild_.push_back(std::move(loading));
}

void PageTreeView::editGroup(const TreeNode &node)
{
    // The node holds no full page record, so the dialog gets one with just the title and the id
    // filled in.
    Page group;
    group.title = node.label;
    group.id = node.key;
    QPointer<PageTreeView> self(this);
    page_tree_dialogs::showGroupDialog(FormType::edit, node.data.parentId, group, [self](Page edited) {
        if (!self)
            return;
        // Looked up again by id, as the tree may have been rebuilt while the dialog was open. If
        // the group has gone, neither the tree nor a toast reports the edit.
        const TreeNode *current = self->controller_.find(edited.id);
        if (!current)
            return;
        // A copy of the current node keeps its children and whether it is expanded; just the label
        // is taken from the dialog.
        TreeNode relabelled = *current;
        relabelled.label = edited.title;
        reload(self->context_, self->controller_.replace(edited.id, std::move(relabelled)));
        StyledToast::success(VeluLocalizations().updateSuccess());
    });
}
