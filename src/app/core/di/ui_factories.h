#pragma once

#include "core/utils/date_time.h"
#include "domain/core/enums.h"
#include "domain/entities/writing_item.h"

#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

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
    enum class Need { optional, required };

    UiSlot(const UiSlot &) = delete;
    UiSlot &operator=(const UiSlot &) = delete;

    const char *name() const { return name_; }
    bool isRequired() const { return need_ == Need::required; }
    virtual bool isSet() const = 0;
    // Empties the slot (tests).
    virtual void clear() = 0;

    // Every slot of the program.
    static const std::vector<UiSlot *> &all();

protected:
    UiSlot(const char *name, Need need);
    ~UiSlot() = default;

private:
    const char *name_;
    Need need_;
};

template <class Signature>
class UiFactory;

template <class Result, class... Args>
class UiFactory<Result(Args...)> final : public UiSlot {
public:
    using Make = std::function<Result(Args...)>;

    explicit UiFactory(const char *name, Need need = Need::optional) : UiSlot(name, need) {}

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

constexpr UiSlot::Need required = UiSlot::Need::required;

// Throws std::logic_error naming every required slot that is empty.
void checkRequired();

// Page tree (features/writing/widgets/page_tree_view): the dialogs it opens, each the
// content to show with StyledDialog::show, and whether a writing marathon runs (page
// taps are refused meanwhile).
inline UiFactory<QWidget *()> pageRestoreDialog{"pageRestoreDialog", required};
inline UiFactory<QWidget *()> recentOpenDialog{"recentOpenDialog", required};
inline UiFactory<QWidget *()> notebookListDialog{"notebookListDialog", required};
inline UiFactory<QWidget *(FormType, std::optional<Notebook>, std::function<void(Notebook)> onSuccess)> notebookDialog{
    "notebookDialog", required};
inline UiFactory<QWidget *(FormType, QString notebookId, std::optional<Story>, std::function<void(Story)> onSuccess)>
    storyDialog{"storyDialog", required};
inline UiFactory<QWidget *(FormType, QString storyId, std::optional<Page> group, std::function<void(Page)> onSuccess)>
    groupDialog{"groupDialog", required};
inline UiFactory<bool()> writingMarathonInProgress{"writingMarathonInProgress", required};

// Editor (features/editor/rozedizeru): the zen panel on a copy of the editor's text
// (it calls onChanged with every edit of the copy, and takes the text of `opener`, the
// editor's controller, whenever something else replaces it there: a survival marathon
// emptying the page, a pulled text; null: nothing to follow), zen mode's own text controller
// (flow mode, its own marks; empty: the plain one) and the preview of a tapped image
// link, each dialog the content to show with StyledDialog::show. The editor's
// Ctrl+Alt+O opens recentOpenDialog above; Ctrl+Alt+Z the zen panel.
inline UiFactory<QWidget *(QString text, std::function<void(QString)> onChanged, TextEditingController *opener)>
    zenModePanel{"zenModePanel", required};
inline UiFactory<TextEditingController *(QString initialText, qreal lineHeight, QObject *parent)> zenController{"zenController", required};
inline UiFactory<QWidget *(QString url)> imagePreviewDialog{"imagePreviewDialog", required};
// Key sounds (the audio holder): whether they are on, and the three sounds.
inline UiFactory<bool()> keySoundsOn{"keySoundsOn", required};
inline UiFactory<void()> playKeyDown{"playKeyDown", required};
inline UiFactory<void()> playSpace{"playSpace", required};
inline UiFactory<void()> playEnter{"playEnter", required};
// Images: pick and upload one (Ctrl+Alt+I), recognise the text of a screen capture
// (Ctrl+Alt+C), and the image part of a paste (the text part is the field's own).
inline UiFactory<void(RozedizeruBody &)> pickImage{"pickImage", required};
inline UiFactory<void(RozedizeruBody &)> ocr{"ocr", required};
inline UiFactory<void(RozedizeruBody &)> handlePasted{"handlePasted", required};
// An image file dropped onto the editor (text files it takes itself).
inline UiFactory<void(RozedizeruBody &, QString path)> pastedImageFromFile{"pastedImageFromFile", required};

// Routes (core/routes): the screen each route shows.
inline UiFactory<QWidget *(QWidget *parent)> loginScreen{"loginScreen", required};
inline UiFactory<QWidget *(QWidget *parent)> firstSyncScreen{"firstSyncScreen", required};
inline UiFactory<QWidget *(QWidget *parent)> writingScreen{"writingScreen", required};
inline UiFactory<QWidget *(QWidget *parent)> cardFloatScreen{"cardFloatScreen", required};

// Root (app/desktop_app): the dialogs of the application shortcuts (Ctrl+Alt+K; F1 opens
// keymapDialog below) and of the automatic update check (the latest version, its
// release notes in the user's language and its download address).
inline UiFactory<QWidget *()> settingDialog{"settingDialog", required};
inline UiFactory<QWidget *(QString version, QString notes, QString downloadUrl)> updateDialog{"updateDialog",
                                                                                                required};

// Main scaffold (shell/scaffold): the window chrome above every screen's content (the
// title bar with the screen's actions, and the bar that drags the window), the route
// the window shows and a replacing navigation, and the marathon's word goal for the
// progress strip: bind(strip, apply) calls apply(wordGoal, started) on every marathon
// state whose goal is above 0, for as long as `strip` lives.
inline UiFactory<QWidget *(QList<QWidget *> actions, bool showWindowButtons, bool showMaximize, bool showMoveBar)>
    windowTitleBar{"windowTitleBar", required};
inline UiFactory<QWidget *()> moveBar{"moveBar", required};
inline UiFactory<QString()> currentLocation{"currentLocation", required};
inline UiFactory<void(QString path)> replaceRoute{"replaceRoute", required};
inline UiFactory<void(QObject *strip, std::function<void(int wordGoal, bool started)> apply)> bindMarathonGoal{
    "bindMarathonGoal", required};

// The frame a screen puts its content in (shell/scaffold): `child` below the title bar
// with the screen's `actions` (asked for once, when the frame is made), beside the side
// menu when `hasSideMenu`, laid out for `location` (empty: the route the window shows).
inline UiFactory<QWidget *(QWidget *child, bool hasSideMenu, std::function<QList<QWidget *>()> actions,
                           bool showMaximize, QString location)>
    mainScaffold{"mainScaffold", required};

// Side menu (shell/side_menu): what fills its content area on the writing route, and
// whether it is shown: toggleSideMenu flips it, bindSideMenuShown calls render(shown)
// now and on every change for as long as `context` lives.
inline UiFactory<QWidget *()> pageTree{"pageTree", required};
inline UiFactory<void()> toggleSideMenu{"toggleSideMenu", required};
inline UiFactory<void(QObject *context, std::function<void(bool shown)> render)> bindSideMenuShown{
    "bindSideMenuShown", required};

// Writing screen (features/writing/pages): its toolbar and tool column. Dialog contents
// are shown with StyledDialog::show; the widgets are placed where the screen puts them.
inline UiFactory<QWidget *(QWidget *parent)> marathonButton{"marathonButton", required};
inline UiFactory<QWidget *(QWidget *parent)> marathonTimerField{"marathonTimerField", required};
inline UiFactory<int()> marathonWordGoal{"marathonWordGoal", required};  // the running marathon's goal, 0 when none runs
// The open page's count when the running marathon started (with punctuation runs when
// asked), 0 when none runs: a marathon counts only what is written during it.
inline UiFactory<int(bool withPunctuation)> marathonStartCount{"marathonStartCount", required};
// Whether a marathon can be started where the window is now: only the writing screen
// keeps one (its clock, its end and its result); zen mode offers the button only then,
// and the button itself shows only then or while a marathon runs.
inline UiFactory<bool()> marathonAvailable{"marathonAvailable", required};
// The change reaction's marathon steps, given the clock that marathonTimerField made:
// the edit's time is the clock's last activity, and the count the word count shows now
// is checked against the goal.
inline UiFactory<void(QWidget *clock, int count, DateTime editTime)> marathonPageChanged{"marathonPageChanged", required};
inline UiFactory<QWidget *()> searchDialog{"searchDialog", required};
inline UiFactory<QWidget *()> settingPanel{"settingPanel", required};
inline UiFactory<QWidget *()> keymapDialog{"keymapDialog", required};
inline UiFactory<QWidget *()> soundEffectDialog{"soundEffectDialog", required};
// Whether white noise plays or key sounds are on: now, and on every change while
// `context` lives.
inline UiFactory<bool(QObject *context, std::function<void(bool active)> onChange)> listenSoundsActive{
    "listenSoundsActive", required};
inline UiFactory<QWidget *(QString id, WritingItemType type)> contentSnapshotDialog{"contentSnapshotDialog", required};
inline UiFactory<QWidget *(QString title, QString content)> markdownPreviewDialog{"markdownPreviewDialog", required};

// Writing screen's title bar (features/sync/widgets): the sync status button.
inline UiFactory<QWidget *(QWidget *parent)> syncButton{"syncButton", required};

} // namespace UiFactories
