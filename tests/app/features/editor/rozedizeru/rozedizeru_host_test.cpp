// The editor inside the application: the profile holder behind the clipboard-watcher
// switch and the custom font size, the overlay for the zen panel, WritingBloc for the
// export shortcut and for saving what an input method types.
#include "app/core/di/ui_factories.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "app/features/editor/rozedizeru/rozedizeru.h"
#include "app/features/editor/rozedizeru/rozedizeru_body.h"
#include "app/features/editor/rozedizeru/rozedizeru_text_field.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/features/writing/open_page_export.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/overlay/overlay_host.h"
#include "app/widgets/overlay/styled_toast.h"
#include "fakes/ui/scripted_use_case.h"
#include "support/ui/ui_fixture.h"
#include "app/features/writing/bloc/writing_bloc_fixture.h"

#include <QInputMethodEvent>
#include <QTest>

namespace {

// Holds one editor per test, placed as a child of the base fixture's window. Process-wide state
// that a test sets, such as the zen panel factory, has to be put back in TearDown, or the next
// test in the same process would find it.
class EditorHostTest : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        // The returned host is dropped: the call is made so that one is there before an editor
        // shows a toast or a dialog.
        overlayHost();
    }
    void TearDown() override
    {
        // The editor's widget is a child of window(), so the editor goes first, while the window
        // and the rest of the base fixture still exist.
        editor.reset();
        // A test's factory captures that test's local variables by reference. They are gone by
        // now, so an empty function takes its place.
        UiFactories::zenModePanel.set({});
        UiFactories::recentOpenDialog.set({});
        UiFixture::TearDown();
    }

    // Gives the editor a signed-in profile to read and to change. Tests call it before make(),
    // because the editor takes its custom font size from this profile. Passing nullopt stands for
    // a profile that has no desktop settings at all.
    std::shared_ptr<ProfileCubit> registerProfile(std::optional<DesktopSetting> settings)
    {
        auto cubit = std::make_shared<ProfileCubit>(saveless<Profile, NoParams>(), saves,
                                                    saveless<ImageQuota, QString>());
        Profile profile;
        profile.user.id = QStringLiteral("alice");
        profile.desktopSetting = settings;
        cubit->updateProfile(ProfileParams{.profile = profile});
        processEvents();
        // Storing the starting profile goes through the same use case, so the record is emptied
        // here. A later count of 1 then means the one save that the test caused.
        saves->calls.clear();
        Injector::instance().registerSingleton(cubit);
        return cubit;
    }
    // Nothing keeps the use case made here, so a test cannot look at its calls. The one whose
    // calls matter is the member `saves`.
    template <class T, class P>
    static std::shared_ptr<ScriptedUseCase<T, P>> saveless()
    {
        return std::make_shared<ScriptedUseCase<T, P>>();
    }

    void make(const QString &text)
    {
        // The size key "custom" makes the editor take its font size from the profile. With any
        // fixed key the font size checks below would say nothing about the profile.
        editor = std::make_unique<Rozedizeru>(false, text, QStringLiteral("system"), QStringLiteral("custom"), [] {});
        // Qt hides a widget when its parent changes, so show() has to come after this.
        editor->editor()->setParent(&window());
        editor->editor()->resize(500, 300);
        editor->editor()->show();
        window().show(); // commands reach only a view that is shown
    }
    RozedizeruTextField *field() const { return editor->editor()->textField(); }
    QString toast() const
    {
        // overlayHost() is not const, hence the cast. With no toast, or with another kind of
        // widget in its place, the result is an empty string.
        auto *t = qobject_cast<StyledToast *>(const_cast<EditorHostTest *>(this)->overlayHost().currentToast());
        return t ? t->message() : QString();
    }

    std::shared_ptr<ScriptedUseCase<void, ProfileParams>> saves = std::make_shared<ScriptedUseCase<void, ProfileParams>>();
    std::unique_ptr<Rozedizeru> editor;
};

} // namespace

// Takes both ways to the switch: the command turns the setting on, then Ctrl+Alt+W turns it off
// again, so the two must act on the same stored value.
TEST_F(EditorHostTest, ClipboardWatcherSwitchFlipsTheSettingAndSays)
{
    DesktopSetting settings;
    settings.customFontSize = 22;
    auto profiles = registerProfile(settings);
    make(QStringLiteral("card"));
    EXPECT_EQ(editor->editor()->fontSize(), 22) << "the custom size comes from the profile";

    editor->execCommand(EditorCommand::toggleClipboardWatcher);
    ASSERT_TRUE(profiles->state().desktopSetting);
    // The new value is in the cubit's state at once. The save is looked for only after the event
    // loop has run.
    EXPECT_TRUE(profiles->state().desktopSetting->enableCardFloatWindowClipboardWatcher);
    EXPECT_EQ(profiles->state().desktopSetting->customFontSize, 22) << "every other setting kept";
    processEvents();
    ASSERT_EQ(saves->calls.size(), 1);
    EXPECT_TRUE(saves->calls.last().isSyncDesktopSetting);
    EXPECT_EQ(toast(), VeluLocalizations().clipboardWatcherOn());

    QTest::keyClick(field(), Qt::Key_W, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(profiles->state().desktopSetting->enableCardFloatWindowClipboardWatcher);
}

// With no settings there is no flag to flip, yet the profile is still saved once and the toast
// still says "on". The save must not invent a settings object, and the font size falls back to 14.
TEST_F(EditorHostTest, ClipboardWatcherWithoutDesktopSettingsStoresTheProfileUnchanged)
{
    auto profiles = registerProfile(std::nullopt);
    make(QString());
    EXPECT_EQ(editor->editor()->fontSize(), 14);
    editor->execCommand(EditorCommand::toggleClipboardWatcher);
    processEvents();
    ASSERT_EQ(saves->calls.size(), 1);
    EXPECT_FALSE(saves->calls.last().profile.desktopSetting.has_value());
    EXPECT_EQ(toast(), VeluLocalizations().clipboardWatcherOn());
}

TEST_F(EditorHostTest, ZenShortcutShowsThePanelWhoseEditsComeBack)
{
    std::function<void(TextChange, const QString &)> zenChanged;
    QString zenText;
    TextEditingController *zenOpener = nullptr;
    // Stands in for the real panel: it keeps what the editor hands over, so the test can play the
    // panel's part by calling zenChanged itself.
    UiFactories::zenModePanel.set([&](QString text, std::function<void(TextChange, const QString &)> onChanged, TextEditingController *opener) {
        zenText = text;
        zenChanged = std::move(onChanged);
        zenOpener = opener;
        return new QWidget;
    });
    make(QStringLiteral("draft"));
    QTest::keyClick(field(), Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(overlayHost().dialogCount(), 1);
    EXPECT_EQ(zenText, QStringLiteral("draft"));
    EXPECT_EQ(zenOpener, editor->controller()) << "zen follows this editor's text";
    // The change reads: at offset 5, the length of "draft", nothing removed and 16 characters
    // added. ", written in zen" is 16 long, so the new text has 21.
    zenChanged(TextChange{5, 0, 16}, QStringLiteral("draft, written in zen"));
    EXPECT_EQ(editor->getContent(), QStringLiteral("draft, written in zen"));

    // The same shortcut again closes the top dialog (the panel).
    QTest::keyClick(field(), Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
    // Lets the closing of the first dialog finish before the count. Otherwise the old and the new
    // one could both be counted.
    processEvents();
    EXPECT_EQ(overlayHost().dialogCount(), 1) << "outside zen mode it closes and opens anew";
}

namespace {
// Runs the editor against a WritingBloc and the fixture's page store, without the window, profile
// and overlay set-up of EditorHostTest.
class EditorSavingTest : public WritingBlocFixture {};
} // namespace

// What an input method commits is stored exactly as typed, marks and all.
TEST_F(EditorSavingTest, InputMethodTextIsSavedExactly)
{
    const Tree t = storeTree();
    open(t.page);
    // Declared before the editor is built because the callback captures the pointer by reference
    // and reads the content through it. The callback must not run until the assignment is done.
    std::unique_ptr<Rozedizeru> editor;
    editor = std::make_unique<Rozedizeru>(false, t.page.content, QStringLiteral("system"), QStringLiteral("medium"),
                                          [&] {
                                              bloc->add(PageUpdated{.title = t.page.title,
                                                                    .content = editor->getContent(),
                                                                    .pageId = t.page.id});
                                          });
    RozedizeruTextField *field = editor->editor()->textField();
    editor->editor()->show();
    // textCursor() returns a copy, so moving it does nothing until setTextCursor() hands it back.
    // The committed text has to land after the page's own text for the comparisons below.
    QTextCursor end = field->textCursor();
    end.movePosition(QTextCursor::End);
    field->setTextCursor(end);

    // A preedit string is drawn at the caret but is not part of the document, so it must not show
    // up in the content or in a save.
    QInputMethodEvent composing(QStringLiteral("xiezuo"), {});
    QCoreApplication::sendEvent(field, &composing);
    EXPECT_EQ(editor->getContent(), t.page.content) << "a composition is not text yet";
    // Mixes what a clean-up step would be likely to alter: a leading line feed, full-width
    // punctuation, asterisks, an ideographic space, curly quotes and an emoji that takes two
    // UTF-16 units.
    const QString typed = QStringLiteral("\n写作很顺利，#灵感 来了！**加粗**\u3000“引号” 😀");
    QInputMethodEvent commit;
    commit.setCommitString(typed);
    QCoreApplication::sendEvent(field, &commit);
    EXPECT_EQ(editor->getContent(), t.page.content + typed);

    // Moves the test's time on by the delay the bloc waits before it writes, so the store can be
    // read without a real wait.
    advance(WritingBloc::saveDelay);
    EXPECT_EQ(repos.pages->stored(t.page.id)->content, t.page.content + typed);
}

// Ctrl+Alt+E exports the page WritingBloc holds, in whatever host the editor sits,
// with the last keys written first.
TEST_F(EditorSavingTest, ExportShortcutExportsTheOpenPage)
{
    ScopedInjector scope;
    // The fixture goes on owning the bloc. The empty deleter keeps the injector's shared pointer
    // from deleting it a second time.
    Injector::instance().registerSingleton(std::shared_ptr<WritingBloc>(bloc.get(), [](WritingBloc *) {}));
    open_page_export::registerFactories();
    const Tree t = storeTree();
    open(t.page);
    // This editor is empty and its callback does nothing, so neither the exported page nor the
    // stored text can have come from it.
    Rozedizeru editor(false, QString(), QStringLiteral("system"), QStringLiteral("medium"), [] {});
    editor.editor()->show();
    bloc->add(PageUpdated{.title = t.page.title, .content = QStringLiteral("last keys"), .pageId = t.page.id});
    QTest::keyClick(editor.editor()->textField(), Qt::Key_E, Qt::ControlModifier | Qt::AltModifier);
    settle();
    EXPECT_EQ(repos.pages->exported, QStringList{t.page.id});
    // Time was never advanced by the save delay, so the pending text can be in the store only
    // because the export wrote it first.
    EXPECT_EQ(repos.pages->stored(t.page.id)->content, QStringLiteral("last keys"));
    // registerFactories() filled this process-wide slot, and the fixture here does not empty it.
    UiFactories::exportOpenPage.clear();
}
