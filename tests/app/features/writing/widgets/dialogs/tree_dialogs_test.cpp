/*
 * Drives the title form dialogs and the notebook list dialog with clicks and checks what reaches
 * the tree bloc, the overlay host and the toasts. A test shows a dialog, lets queued work run out
 * with drive(), types and confirms, then reads the dialog count, the reported item or the bloc
 * state. The dialogs stack on one overlay host, so a dialog left open counts in later checks until
 * it is dismissed. Failures come from scripted use cases handed to a bloc built for the test in
 * question.
 */
#include "app/features/writing/writing_fixture.h"

#include "app/core/global/global.h"
#include "app/features/writing/widgets/dialogs/notebook_list_dialog.h"
#include "app/features/writing/widgets/dialogs/tree_dialogs.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/loading_text_button.h"
#include "app/widgets/form/styled_text_field.h"
#include "support/ui/plain_text_checks.h"
#include "app/widgets/overlay/form_dialog.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "fakes/ui/scripted_use_case.h"

#include <QLabel>
#include <QLineEdit>

namespace {

class TreeDialogs : public PageTreeViewFixture {
protected:
    // Returns null when the top dialog is not a FormDialog, so callers assert on the result before
    // passing it to the helpers below.
    FormDialog *open(QWidget *content)
    {
        StyledDialog::show(content);
        drive();
        return qobject_cast<FormDialog *>(host->topDialog());
    }
    // Looks the field up by its form name, so these tests depend on the dialogs registering their
    // title under "title".
    static StyledTextField *title(FormDialog *dialog)
    {
        return dynamic_cast<StyledTextField *>(dialog->form()->field("title"));
    }
    void type(FormDialog *dialog, const QString &text)
    {
        title(dialog)->lineEdit()->setText(text);
        // QLineEdit::setText emits textChanged but not textEdited, so the signal of a user's edit
        // is sent by hand for code that listens only to that one.
        title(dialog)->lineEdit()->textEdited(text);
    }
    // Returns after the work started by the click has run out, so the reported item, the error
    // text and the dialog count can be checked at once.
    void confirm(FormDialog *dialog)
    {
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        drive();
    }
    // Reads signedInUser at each call, not when the dialog is built. The lambda captures the
    // fixture and must not outlive it.
    tree_dialogs::UserId user() { return [this] { return signedInUser; }; }
};

// The length is checked on the text as typed and the trimming comes later: 100 letters and a blank
// make 101 characters and are refused, although the trimmed title would fit. Blanks alone count as
// empty, and "  plot  " passes and is reported as "plot".
TEST_F(TreeDialogs, TitleChecksDecideWhetherTheGroupIsCreated)
{
    const VeluLocalizations l10n;
    const QString range = l10n.lengthRangeMessage(1, 100);
    struct Case {
        const char *name;
        QString title;
        QString message;  // empty: accepted
    } cases[] = {
        {"empty", "", l10n.requiredField()},
        {"blanks", "   ", l10n.requiredField()},
        {"100 characters", QString(100, 'a'), {}},
        {"101 characters", QString(101, 'a'), range},
        {"100 and an outer blank", QString(100, 'a') + ' ', range},
        {"outer blanks kept as typed", "  plot  ", {}},
    };
    for (const Case &c : cases) {
        std::optional<Page> reported;
        // A widget has the keyboard focus only in an active window, so the focus check below needs
        // this first.
        QApplication::setActiveWindow(window.get());
        FormDialog *dialog = open(tree_dialogs::groupDialog(bloc.get(), user(), FormType::create, "story-1", std::nullopt,
                                                            [&](Page p) { reported = p; }));
        ASSERT_NE(dialog, nullptr) << c.name;
        EXPECT_TRUE(title(dialog)->lineEdit()->hasFocus()) << "the title takes the focus after the first frame";
        type(dialog, c.title);
        confirm(dialog);
        if (c.message.isEmpty()) {
            ASSERT_TRUE(reported) << c.name;
            EXPECT_EQ(reported->title, c.title.trimmed()) << c.name;  // the store trims
            EXPECT_EQ(host->dialogCount(), 0) << c.name;
        } else {
            EXPECT_FALSE(reported) << c.name;
            EXPECT_EQ(title(dialog)->errorText(), c.message) << c.name;
            EXPECT_EQ(host->dialogCount(), 1) << c.name;
            // A refused dialog is still open here; left standing, it would add one to the dialog
            // count of the next case.
            StyledDialog::dismiss();
            drive();
        }
    }
}

TEST_F(TreeDialogs, AFailedCreateKeepsTheDialogAndItsText)
{
    // The standing answer is a failure response, and throwNext puts an exception before it for one
    // call, so the two attempts cover both ways a create can go wrong.
    auto create = std::make_shared<ScriptedUseCase<WritingItem, WritingItemParams>>(
        DataResponse<WritingItem>::fail(makeFailure()));
    create->throwNext(std::runtime_error("connection refused"));
    bloc = makeBloc(create);
    int reports = 0;
    FormDialog *dialog = open(
        tree_dialogs::notebookDialog(bloc.get(), user(), FormType::create, std::nullopt, [&](Notebook) { ++reports; }));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->form()->currentValue("emoji"), "📓");
    EXPECT_EQ(dialog->form()->currentValue("style"), "mint");
    for (int attempt = 0; attempt < 2; ++attempt) {  // a throw, then a refusal
        type(dialog, "Drafts");
        confirm(dialog);
        EXPECT_EQ(host->dialogCount(), 1);
        EXPECT_EQ(title(dialog)->lineEdit()->text(), "Drafts");
        EXPECT_FALSE(dialog->confirmButton()->isLoading());
        EXPECT_EQ(toast(), VeluLocalizations().addFail());
    }
    EXPECT_EQ(reports, 0);
    // Two calls show that the second click reached the use case as well, so the throw did not
    // leave the button blocked.
    EXPECT_EQ(create->calls.size(), 2);
}

// The story reported by the create half is the input of the edit half, so id and emoji are
// compared with an item that went through the bloc. The two halves treat blanks differently: a
// created title comes back trimmed, an edited one keeps them.
TEST_F(TreeDialogs, EditReportsWhatWasTypedAndStoryStartsWithItsEmoji)
{
    std::optional<Story> created;
    FormDialog *dialog = open(tree_dialogs::storyDialog(bloc.get(), user(), FormType::create, "nb", std::nullopt,
                                                        [&](Story s) { created = s; }));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->form()->currentValue("emoji"), "📖");
    type(dialog, "Old");
    confirm(dialog);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->title, "Old");

    std::optional<Story> edited;
    dialog = open(tree_dialogs::storyDialog(bloc.get(), user(), FormType::edit, {}, created,
                                            [&](Story s) { edited = s; }));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(title(dialog)->lineEdit()->text(), "Old");
    type(dialog, " New ");
    confirm(dialog);
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->title, " New ");  // as typed, until the next fetch
    EXPECT_EQ(edited->id, created->id);
    EXPECT_EQ(edited->emojiIcon, QString("📖"));
    EXPECT_EQ(edited->order, -1);
    EXPECT_EQ(host->dialogCount(), 0);
}

TEST_F(TreeDialogs, NotebookListLoadsCreatesWithoutSwitchingAndOpensOnTap)
{
    // With an empty name the default notebook gets the localized title checked below; a name that
    // is set is shown as given, like "Inbox" in the next test.
    defaultNotebookName = "";
    StyledDialog::show(tree_dialogs::notebookListDialog(bloc.get(), writing.get(), environment()));
    // A single pass of events instead of drive(), which would run the load to its end and leave no
    // loading state to look at.
    QCoreApplication::processEvents();
    auto *list = host->topDialog()->findChild<NotebookListBody *>();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isLoading());
    EXPECT_TRUE(list->shimmer()->isVisible());
    drive();
    ASSERT_FALSE(list->isLoading());
    EXPECT_FALSE(list->shimmer()->isVisible());
    ASSERT_NE(list->createCard(), nullptr);
    // Kept for the comparison after the create: the list must grow by exactly one card.
    const QList<NotebookCard *> before = list->cards();
    ASSERT_FALSE(before.isEmpty());
    EXPECT_EQ(before.first()->notebook().id, "");  // the default notebook comes first
    EXPECT_EQ(before.first()->notebook().title, VeluLocalizations().defaultNotebook());
    EXPECT_EQ(before.first()->fillColor(), Global::style("mint"));
    EXPECT_EQ(list->createCard()->height(), NotebookListBody::cellHeight);
    EXPECT_LE(list->createCard()->width(), NotebookListBody::maxCellWidth);

    // The create card's dialog adds the notebook to the list; the tree stays where it was.
    const QString treeNotebook = bloc->state().notebook.id;
    QTest::mouseClick(list->createCard(), Qt::LeftButton);
    drive();
    auto *create = qobject_cast<FormDialog *>(host->topDialog());
    ASSERT_NE(create, nullptr);
    // The tags make this title look like rich text to QLabel's default AutoText format, so the
    // label checks below can tell literal text from interpreted markup.
    type(create, "<b>Travel</b>");
    confirm(create);
    // Only the create form has closed; the one dialog left is the notebook list beneath it.
    EXPECT_EQ(host->dialogCount(), 1);
    EXPECT_EQ(toasts.contains(VeluLocalizations().addSuccess()), true);
    const QList<NotebookCard *> after = list->cards();
    ASSERT_EQ(after.size(), before.size() + 1);
    NotebookCard *travel = nullptr;
    // The new card is found by its title, so the test does not depend on where the list puts it.
    for (NotebookCard *card : after)
        if (card->notebook().title == "<b>Travel</b>") travel = card;
    ASSERT_NE(travel, nullptr);
    EXPECT_EQ(travel->titleLabel()->textFormat(), Qt::PlainText);  // a title is never markup
    expectDrawnLiterally(travel->titleLabel(), travel->titleLabel()->text());
    EXPECT_EQ(bloc->state().notebook.id, treeNotebook);

    QTest::mouseClick(travel, Qt::LeftButton);
    drive();
    EXPECT_EQ(host->dialogCount(), 0);
    EXPECT_EQ(bloc->state().notebook.id, travel->notebook().id);
}

TEST_F(TreeDialogs, AFailedNotebookLoadShowsTheCreateCardAndTheDefaultOnly)
{
    defaultNotebookName = "Inbox";
    auto notebooks = std::make_shared<ScriptedUseCase<QList<Notebook>, QString>>();
    notebooks->throwNext(std::runtime_error("disk I/O error"));
    // makeBloc() has no parameter for the notebook list, so this bloc is put together by hand with
    // that one use case scripted and the others real.
    PageTreeBloc failing(std::make_shared<GetPageListByParentUseCase>(pageReposity),
                         std::make_shared<GetStoryListByNotebookUseCase>(storyReposity),
                         std::make_shared<GetPageListByStoryUseCase>(pageReposity),
                         std::make_shared<GetWritingItemUseCase>(notebookReposity, storyReposity, pageReposity),
                         std::make_shared<DeleteWritingItemUseCase>(notebookReposity, storyReposity, pageReposity),
                         std::make_shared<CreateWritingItemUseCase>(notebookReposity, storyReposity, pageReposity),
                         std::make_shared<UpdateWritingItemUseCase>(notebookReposity, storyReposity, pageReposity),
                         notebooks, std::make_shared<ExportPageUseCase>(pageReposity),
                         std::make_shared<ExportStoryUseCase>(storyReposity),
                         std::make_shared<ExportNotebookUseCase>(notebookReposity));
    StyledDialog::show(tree_dialogs::notebookListDialog(&failing, writing.get(), environment()));
    drive();
    auto *list = host->topDialog()->findChild<NotebookListBody *>();
    ASSERT_NE(list, nullptr);
    ASSERT_FALSE(list->isLoading());
    EXPECT_NE(list->createCard(), nullptr);
    // The create card is not among cards(), so a size of one means the default notebook alone.
    ASSERT_EQ(list->cards().size(), 1);
    EXPECT_EQ(list->cards().first()->notebook().title, "Inbox");
    // A single recorded call shows that the load asked for the signed-in user's notebooks and was
    // not repeated after the throw.
    EXPECT_EQ(notebooks->calls, QList<QString>{signedInUser});
    // The dialog was given a pointer to the local bloc, so it is closed and its work run out
    // before that bloc goes out of scope.
    StyledDialog::dismiss();
    drive();
}

}  // namespace
