#pragma once

#include "core/utils/date_time.h"
#include "domain/core/enums.h"
#include "domain/entities/writing_item.h"

#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

struct TextChange;

class QObject;
class QWidget;
class RozedizeruBody;
class TextEditingController;

// The one mechanism for what an earlier screen shows or does but a later part of the
// program provides (a dialog, a panel, a sound): a named slot. The screen asks the
// slot; the part that provides it sets it at start-up (registerScreens).
//
// Every slot of the program is required: start-up checks them once it has set them
// (UiFactories::checkRequired) and refuses to start with one empty, so a screen shows
// each of its buttons and binds each of its keys. (make() on an empty slot makes
// nothing; a test that builds a screen alone fills the slots that screen asks for.)
//
//   inline UiFactory<QWidget *(QWidget *parent)> settingDialog{"settingDialog"};
//   if (QWidget *dialog = UiFactories::settingDialog.make(this)) ...
class UiSlot {
public:
    UiSlot(const UiSlot &) = delete;
    UiSlot &operator=(const UiSlot &) = delete;

    const char *name() const { return name_; }
    virtual bool isSet() const = 0;
    // Empties the slot (tests).
    virtual void clear() = 0;

    // Every slot of the program.
    static const std::vector<UiSlot *> &all();

protected:
    explicit UiSlot(const char *name);
    ~UiSlot() = default;

private:
    const char *name_;
};

template <class Signature>
class UiFactory;

template <class Result, class... Args>
class UiFactory<Result(Args...)> final : public UiSlot {
public:
    using Make = std::function<Result(Args...)>;

    explicit UiFactory(const char *name) : UiSlot(name) {}

    void set(Make make) { make_ = std::move(make); }
    bool isSet() const override { return bool(make_); }
    void clear() override { make_ = {}; }
    // What the provider makes; nothing (a null, false, 0) while the slot is empty.
    Result make(Args... args) const { return make_ ? make_(std::forward<Args>(args)...) : Result{}; }

private:
    Make make_;
};

// The named slots, each added by the screen that needs it.
namespace UiFactories {

// Throws std::logic_error naming every slot that is empty.
void checkRequired();

// Page tree (features/writing/widgets/page_tree_view): the dialogs it opens, each the
// content to show with StyledDialog::show, and whether a writing marathon runs (page
// taps are refused meanwhile).
inline UiFactory<QWidget *()> pageRestoreDialog{"pageRestoreDialog"};
inline UiFactory<QWidget *()> recentOpenDialog{"recentOpenDialog"};
inline UiFactory<QWidget *()> notebookListDialog{"notebookListDialog"};
inline UiFactory<QWidget *(FormType, std::optional<Notebook>, std::function<void(Notebook)> onSuccess)> notebookDialog{
    "notebookDialog"};
inline UiFactory<QWidget *(FormType, QString notebookId, std::optional<Story>, std::function<void(Story)> onSuccess)>
    storyDialog{"storyDialog"};
inline UiFactory<QWidget *(FormType, QString storyId, std::optional<Page> group, std::function<void(Page)> onSuccess)>
    groupDialog{"groupDialog"};
inline UiFactory<bool()> writingMarathonInProgress{"writingMarathonInProgress"};

// Editor (features/editor/rozedizeru): the zen panel on a copy of the editor's text
// (it calls onChanged with every edit of the copy, and takes the text of `opener`, the
// editor's controller, whenever something else replaces it there: a survival marathon
// emptying the page, a pulled text; null: nothing to follow), zen mode's own text controller
// (flow mode, its own marks; empty: the plain one) and the preview of a tapped image
// link, each dialog the content to show with StyledDialog::show. The editor's
// Ctrl+Alt+O opens recentOpenDialog above; Ctrl+Alt+Z the zen panel.
inline UiFactory<QWidget *(QString text, std::function<void(TextChange, const QString &)> onChanged,
                           TextEditingController *opener)>
    zenModePanel{"zenModePanel"};
inline UiFactory<TextEditingController *(QString initialText, qreal lineHeight, QObject *parent)> zenController{"zenController"};
inline UiFactory<QWidget *(QString url)> imagePreviewDialog{"imagePreviewDialog"};
// Key sounds (the audio holder): whether they are on, and the three sounds.
inline UiFactory<bool()> keySoundsOn{"keySoundsOn"};
inline UiFactory<void()> playKeyDown{"playKeyDown"};
inline UiFactory<void()> playSpace{"playSpace"};
inline UiFactory<void()> playEnter{"playEnter"};
// Images: pick and upload one (Ctrl+Alt+I), recognise the text of a screen capture
// (Ctrl+Alt+C), and the image part of a paste (the text part is the field's own).
inline UiFactory<void(RozedizeruBody &)> pickImage{"pickImage"};
inline UiFactory<void(RozedizeruBody &)> ocr{"ocr"};
inline UiFactory<void(RozedizeruBody &)> handlePasted{"handlePasted"};
// An image file dropped onto the editor (text files it takes itself).
inline UiFactory<void(RozedizeruBody &, QString path)> pastedImageFromFile{"pastedImageFromFile"};
// Ctrl+Alt+E, in every host of the editor (the writing screen, zen mode, the quick-capture
// card window): the export of the page open in the writing screen.
inline UiFactory<void()> exportOpenPage{"exportOpenPage"};

// Routes (core/routes): the screen each route shows.
inline UiFactory<QWidget *(QWidget *parent)> loginScreen{"loginScreen"};
inline UiFactory<QWidget *(QWidget *parent)> firstSyncScreen{"firstSyncScreen"};
inline UiFactory<QWidget *(QWidget *parent)> writingScreen{"writingScreen"};
inline UiFactory<QWidget *(QWidget *parent)> cardFloatScreen{"cardFloatScreen"};

// Root (app/desktop_app): the dialogs of the application shortcuts (Ctrl+Alt+K; F1 opens
// keymapDialog below) and of the automatic update check (the latest version, its
// release notes in the user's language and its download address).
inline UiFactory<QWidget *()> settingDialog{"settingDialog"};
inline UiFactory<QWidget *(QString version, QString notes, QString downloadUrl)> updateDialog{"updateDialog"};

// Main scaffold (shell/scaffold): the window chrome above every screen's content (the
// title bar with the screen's actions, and the bar that drags the window), the route
// the window shows and a replacing navigation, and the marathon's word goal for the
// progress strip: bind(strip, apply) calls apply(wordGoal, started) on every marathon
// state whose goal is above 0, for as long as `strip` lives.
inline UiFactory<QWidget *(QList<QWidget *> actions, bool showWindowButtons, bool showMaximize, bool showMoveBar)>
    windowTitleBar{"windowTitleBar"};
inline UiFactory<QWidget *()> moveBar{"moveBar"};
inline UiFactory<QString()> currentLocation{"currentLocation"};
inline UiFactory<void(QString path)> replaceRoute{"replaceRoute"};
inline UiFactory<void(QObject *strip, std::function<void(int wordGoal, bool started)> apply)> bindMarathonGoal{
    "bindMarathonGoal"};

// The frame a screen puts its content in (shell/scaffold): `child` below the title bar
// with the screen's `actions` (asked for once, when the frame is made), beside the side
// menu when `hasSideMenu`, laid out for `location` (empty: the route the window shows).
inline UiFactory<QWidget *(QWidget *child, bool hasSideMenu, std::function<QList<QWidget *>()> actions,
                           bool showMaximize, QString location)>
    mainScaffold{"mainScaffold"};

// Side menu (shell/side_menu): what fills its content area on the writing route, and
// whether it is shown: toggleSideMenu flips it, bindSideMenuShown calls render(shown)
// now and on every change for as long as `context` lives.
inline UiFactory<QWidget *()> pageTree{"pageTree"};
inline UiFactory<void()> toggleSideMenu{"toggleSideMenu"};
inline UiFactory<void(QObject *context, std::function<void(bool shown)> render)> bindSideMenuShown{
    "bindSideMenuShown"};

// Writing screen (features/writing/pages): its toolbar and tool column. Dialog contents
// are shown with StyledDialog::show; the widgets are placed where the screen puts them.
inline UiFactory<QWidget *(QWidget *parent)> marathonButton{"marathonButton"};
inline UiFactory<QWidget *(QWidget *parent)> marathonTimerField{"marathonTimerField"};
inline UiFactory<int()> marathonWordGoal{"marathonWordGoal"};  // the running marathon's goal, 0 when none runs
// The open page's count when the running marathon started (with punctuation runs when
// asked), 0 when none runs: a marathon counts only what is written during it.
inline UiFactory<int(bool withPunctuation)> marathonStartCount{"marathonStartCount"};
// Whether a marathon can be started where the window is now: only the writing screen
// keeps one (its clock, its end and its result); zen mode offers the button only then,
// and the button itself shows only then or while a marathon runs.
inline UiFactory<bool()> marathonAvailable{"marathonAvailable"};
// The change reaction's marathon steps, given the clock that marathonTimerField made:
// the edit's time is the clock's last activity, and the count the word count shows now
// is checked against the goal.
inline UiFactory<void(QWidget *clock, int count, DateTime editTime)> marathonPageChanged{"marathonPageChanged"};
inline UiFactory<QWidget *()> searchDialog{"searchDialog"};
inline UiFactory<QWidget *()> settingPanel{"settingPanel"};
inline UiFactory<QWidget *()> keymapDialog{"keymapDialog"};
inline UiFactory<QWidget *()> soundEffectDialog{"soundEffectDialog"};
// Whether white noise plays or key sounds are on: now, and on every change while
// `context` lives.
inline UiFactory<bool(QObject *context, std::function<void(bool active)> onChange)> listenSoundsActive{
    "listenSoundsActive"};
inline UiFactory<QWidget *(QString id, WritingItemType type)> contentSnapshotDialog{"contentSnapshotDialog"};
inline UiFactory<QWidget *(QString title, QString content)> markdownPreviewDialog{"markdownPreviewDialog"};

// Writing screen's title bar (features/sync/widgets): the sync status button.
inline UiFactory<QWidget *(QWidget *parent)> syncButton{"syncButton"};

} // namespace UiFactories
