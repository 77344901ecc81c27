/*
 * Turns a confirmed notebook, story or group form into a call on the page tree, and its reply into
 * a closed dialog or a fail toast. Each dialog function builds a Form and a confirm handler that
 * keeps copies of its arguments. The handler validates, reads the fields, puts the spinner on and
 * only then calls a small coroutine around one PageTreeBloc operation. Those coroutines reduce the
 * reply to an optional item, empty on failure, so one template can finish both create and edit for
 * the three kinds. The PageTreeBloc is held as a raw pointer and must outlive the dialog and a
 * running step.
 */
#include "app/features/writing/widgets/dialogs/tree_dialogs.h"

#include "app/features/writing/bloc/writing_bloc.h"
#include "app/features/writing/widgets/dialogs/notebook_list_dialog.h"

#include "app/core/di/ui_factories.h"
#include "app/core/di/injector.h"
#include "app/core/state/async.h"
#include "app/features/writing/bloc/page_tree_bloc.h"
#include "app/features/writing/widgets/page_tree_view/page_tree_environment.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/loading_text_button.h"
#include "app/widgets/form/form.h"
#include "app/widgets/form/styled_color_field.h"
#include "app/widgets/form/styled_emoji_field.h"
#include "app/widgets/form/styled_text_field.h"
#include "app/widgets/overlay/form_dialog.h"
#include "app/widgets/overlay/styled_toast.h"
#include "core/platform/delay.h"
#include "core/platform/platform_services.h"

#include <QPointer>

namespace tree_dialogs {

namespace {

// Added after the reply, not run beside it: a step that takes 200 ms keeps the spinner on for
// about 700 ms.
constexpr std::chrono::milliseconds resultPause{500};

// The flow every dialog shares once the form is valid: spinner on, the step, the pause,
// spinner off; then report and close, or the fail toast with the dialog left open.
// The step has started already: the caller put the spinner on before making it.
template <class T>
QCoro::Task<void> runStep(FormDialogKey key, QCoro::Task<std::optional<T>> step, std::function<void(T)> report,
                          QString failMessage)
{
    // The parameters of this coroutine are taken by value because its frame outlives the caller's
    // statement; references to temporaries would dangle after the first suspension.
    const std::optional<T> item = co_await std::move(step);
    co_await PlatformServices::delay().wait(resultPause);
    // Closed meanwhile (Escape, a route change): nothing is left to update.
    if (!key.isOpen()) co_return;
    // Comes before the success check, so the spinner goes off on a failure too and the form can be
    // confirmed again.
    key.finish();
    if (!item) {
        StyledToast::fail(failMessage);
        co_return;
    }
    // The item is handed over while the dialog is still open, and the dialog closes after that. An
    // empty callback is allowed and skipped.
    if (report) report(*item);
    key.dismiss();
}

// Gives the notebook as the reply carries it, so the id and other stored fields come from there. A
// reply marked successful but without data counts as a failure, since there would be nothing to
// report.
QCoro::Task<std::optional<Notebook>> createNotebook(PageTreeBloc *pageTree, QString emoji, QString style, QString title,
                                                    QString author)
{
    const DataResponse<Notebook> r = co_await guarded(pageTree->createNotebook(emoji, style, title, author));
    if (r.success && r.data) co_return *r.data;
    co_return std::nullopt;
}

// The reply to an update is only a bool, so the reported notebook is put together from the values
// that were sent. Fields not set here keep the defaults of Notebook, not those of the notebook
// that was edited; a receiver must not take them for stored values.
QCoro::Task<std::optional<Notebook>> updateNotebook(PageTreeBloc *pageTree, QString emoji, QString id, QString style,
                                                    QString title)
{
    const DataResponse<bool> r = co_await guarded(pageTree->updateNotebook(emoji, id, style, title));
    if (!r.success) co_return std::nullopt;
    Notebook edited;
    edited.title = title;
    edited.id = id;
    edited.emojiIcon = emoji;
    edited.style = style;
    edited.status = 0;
    co_return edited;
}

// Same rule as for a notebook: success needs both the flag and a story in the reply.
QCoro::Task<std::optional<Story>> createStory(PageTreeBloc *pageTree, QString emoji, QString notebookId, QString title,
                                              QString author)
{
    const DataResponse<Story> r = co_await guarded(pageTree->createStory(emoji, notebookId, title, author));
    if (r.success && r.data) co_return *r.data;
    co_return std::nullopt;
}

// Rebuilds the story from the arguments, as the reply has no item. Status and order are fixed
// values here, not read from the edited story, so only title, id and emoji tell the receiver
// something new.
QCoro::Task<std::optional<Story>> updateStory(PageTreeBloc *pageTree, QString emoji, QString id, QString title)
{
    const DataResponse<bool> r = co_await guarded(pageTree->updateStory(emoji, id, title));
    if (!r.success) co_return std::nullopt;
    Story edited;
    edited.title = title;
    edited.id = id;
    edited.emojiIcon = emoji;
    edited.status = 0;
    edited.order = -1;
    co_return edited;
}

// A group travels as a Page, which is why the group functions return that type.
QCoro::Task<std::optional<Page>> createGroup(PageTreeBloc *pageTree, QString storyId, QString title, QString author)
{
    const DataResponse<Page> r = co_await guarded(pageTree->createGroup(storyId, title, author));
    if (r.success && r.data) co_return *r.data;
    co_return std::nullopt;
}

// The returned Page holds just the new title and the id. Whoever receives it has to merge those
// two into the known group instead of replacing it whole.
QCoro::Task<std::optional<Page>> updateGroup(PageTreeBloc *pageTree, QString id, QString title)
{
    const DataResponse<bool> r = co_await guarded(pageTree->updateGroup(id, title));
    if (!r.success) co_return std::nullopt;
    Page edited;
    edited.title = title;
    edited.id = id;
    co_return edited;
}

// The part all three forms share. The field name "title" is the key the confirm handlers read
// back, so both must change together. An empty title starts a create; an edit passes the current
// one.
Form *titleForm(const QString &title)
{
    const VeluLocalizations l10n;
    auto *form = new Form;
    form->addField(new StyledTextField(QStringLiteral("title"), {.label = l10n.title(),
                                                                 .hint = l10n.lengthRangeMessage(1, 100),
                                                                 .initialValue = title,
                                                                 .validator = titleValidator(),
                                                                 .autofocus = true}));
    return form;
}

QString dialogTitle(FormType type, const QString &itemName)
{
    const VeluLocalizations l10n;
    return type == FormType::create ? l10n.addItem(itemName) : l10n.editItem(itemName);
}

// Worked out when the user confirms and passed along as a finished string, so the step needs no
// knowledge of create or edit.
QString failText(FormType type)
{
    const VeluLocalizations l10n;
    return type == FormType::create ? l10n.addFail() : l10n.updateFail();
}

// Saves and validates; false when a check failed (its message shows under the field).
bool accept(FormDialogKey key)
{
    // A key without a form counts as a failed check. The handlers rely on this: after a true
    // result they use key.form() without testing it again.
    Form *form = key.form();
    if (!form) return false;
    form->save();
    return form->validate();
}

// Goes through QVariant, so a value that cannot be turned into a string reads as empty.
QString text(const Form *form, const char *name)
{
    return form->value(QString::fromLatin1(name)).toString();
}

}  // namespace

Validator titleValidator()
{
    const VeluLocalizations l10n;
    // One message serves both length checks: 101 characters get the same text as too few. The
    // limits 1 and 100 are repeated in the hint of titleForm and have to stay equal to these.
    const QString range = l10n.lengthRangeMessage(1, 100);
    return Validators::compose({Validators::required(l10n.requiredField()), Validators::maxLength(100, range),
                                Validators::minLength(1, range)});
}

QWidget *notebookDialog(PageTreeBloc *pageTree, UserId userId, FormType type, std::optional<Notebook> notebook,
                        std::function<void(Notebook)> onSuccess)
{
    Form *form = titleForm(notebook ? notebook->title : QString());
    // The notebook emoji is used only if there is a notebook, it has an emoji and that emoji is
    // not empty; a create therefore starts with the default one. The style below falls back in the
    // same way.
    const QString emoji = notebook && notebook->emojiIcon && !notebook->emojiIcon->isEmpty() ? *notebook->emojiIcon
                                                                                               : QStringLiteral("📓");
    const QString style = notebook && !notebook->style.isEmpty() ? notebook->style : QStringLiteral("mint");
    form->addField(new StyledEmojiField(emoji, 348));
    form->addField(new StyledColorField(style));
    // Runs long after this function has returned, so everything is captured by value. The emoji
    // and style read inside are the ones now in the form and hide the starting values above; of
    // the captured notebook only the id is used.
    auto confirm = [pageTree, userId, type, notebook, onSuccess](FormDialogKey key) {
        if (!accept(key)) return;
        const QVariantMap v = key.form()->values();
        const QString title = v.value("title").toString(), emoji = v.value("emoji").toString(),
                      style = v.value("style").toString();
        if (type == FormType::create) {
            const QString author = userId ? userId() : QString();
            // Must stay ahead of createNotebook(): a QCoro task begins at the call, so the
            // operation would otherwise start before the dialog shows that it is busy.
            key.loading();
            launch(runStep<Notebook>(key, createNotebook(pageTree, emoji, style, title, author), onSuccess, failText(type)), QStringLiteral("create notebook"));
        } else {
            // The id comes from the notebook the dialog was opened with, since the form has no
            // field for it. An edit therefore needs that notebook to be given.
            const QString id = notebook ? notebook->id : QString();
            key.loading();
            launch(runStep<Notebook>(key, updateNotebook(pageTree, emoji, id, style, title), onSuccess, failText(type)), QStringLiteral("update notebook"));
        }
    };
    return new FormDialog(form, confirm, {.title = dialogTitle(type, VeluLocalizations().notebook())});
}

QWidget *storyDialog(PageTreeBloc *pageTree, UserId userId, FormType type, QString notebookId,
                     std::optional<Story> story, std::function<void(Story)> onSuccess)
{
    Form *form = titleForm(story ? story->title : QString());
    // A story may have no emoji: unlike the notebook dialog, this one puts in no default and
    // starts the field empty.
    form->addField(new StyledEmojiField(story && story->emojiIcon ? *story->emojiIcon : QString(), 348));
    // The notebook id matters only for a create, where it names the parent; an edit finds the
    // story by its own id and does not use it.
    auto confirm = [pageTree, userId, type, notebookId, story, onSuccess](FormDialogKey key) {
        if (!accept(key)) return;
        const QString title = text(key.form(), "title"), emoji = text(key.form(), "emoji");
        if (type == FormType::create) {
            const QString author = userId ? userId() : QString();
            key.loading();
            launch(runStep<Story>(key, createStory(pageTree, emoji, notebookId, title, author), onSuccess, failText(type)), QStringLiteral("create story"));
        } else {
            const QString id = story ? story->id : QString();
            key.loading();
            launch(runStep<Story>(key, updateStory(pageTree, emoji, id, title), onSuccess, failText(type)), QStringLiteral("update story"));
        }
    };
    return new FormDialog(form, confirm, {.title = dialogTitle(type, VeluLocalizations().story())});
}

QWidget *groupDialog(PageTreeBloc *pageTree, UserId userId, FormType type, QString storyId, std::optional<Page> group,
                     std::function<void(Page)> onSuccess)
{
    Form *form = titleForm(group ? group->title : QString());
    // A group has no emoji, so the title is the single value read. As with stories, the parent id
    // serves the create and the group's own id the edit.
    auto confirm = [pageTree, userId, type, storyId, group, onSuccess](FormDialogKey key) {
        if (!accept(key)) return;
        const QString title = text(key.form(), "title");
        if (type == FormType::create) {
            const QString author = userId ? userId() : QString();
            key.loading();
            launch(runStep<Page>(key, createGroup(pageTree, storyId, title, author), onSuccess, failText(type)), QStringLiteral("create group"));
        } else {
            const QString id = group ? group->id : QString();
            key.loading();
            launch(runStep<Page>(key, updateGroup(pageTree, id, title), onSuccess, failText(type)), QStringLiteral("update group"));
        }
    };
    return new FormDialog(form, confirm, {.title = dialogTitle(type, VeluLocalizations().group())});
}

void registerFactories()
{
    // Both helpers are copied into the factories and called each time a dialog is opened. The bloc
    // and the environment are thus looked up at that moment, not at registration, but they must be
    // available by the first opening.
    auto bloc = [] { return &injector.get<PageTreeBloc>(); };
    auto user = [] { return applicationPageTreeEnvironment().signedInUserId; };
    UiFactories::notebookListDialog.set([=]() -> QWidget * {
        return notebookListDialog(bloc(), &injector.get<WritingBloc>(), applicationPageTreeEnvironment());
    });
    UiFactories::notebookDialog.set([=](FormType type, std::optional<Notebook> n, std::function<void(Notebook)> done) {
        return notebookDialog(bloc(), user(), type, std::move(n), std::move(done));
    });
    UiFactories::storyDialog.set(
        [=](FormType type, QString notebookId, std::optional<Story> s, std::function<void(Story)> done) {
            return storyDialog(bloc(), user(), type, std::move(notebookId), std::move(s), std::move(done));
        });
    UiFactories::groupDialog.set(
        [=](FormType type, QString storyId, std::optional<Page> g, std::function<void(Page)> done) {
            return groupDialog(bloc(), user(), type, std::move(storyId), std::move(g), std::move(done));
        });
}

}  // namespace tree_dialogs
