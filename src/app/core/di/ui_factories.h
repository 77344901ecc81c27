#pragma once

#include "domain/core/enums.h"
#include "domain/entities/writing_item.h"

#include <functional>
#include <optional>
#include <utility>

class QWidget;

// A component that an earlier screen shows but a later part of the program provides
// (a dialog, a panel). The screen calls the factory; until that part sets it, the
// factory makes nothing and the screen shows nothing in its place.
//
//   inline UiFactory<QWidget *(QWidget *parent)> settingDialog;   // one per component
//   if (QWidget *dialog = UiFactories::settingDialog.make(this)) ...
template <class Signature>
class UiFactory;

template <class Result, class... Args>
class UiFactory<Result(Args...)> {
public:
    using Make = std::function<Result(Args...)>;

    void set(Make make) { make_ = std::move(make); }
    bool isSet() const { return bool(make_); }
    Result make(Args... args) const { return make_ ? make_(std::forward<Args>(args)...) : Result{}; }

private:
    Make make_;
};

// The named factories, each added by the screen that needs it.
namespace UiFactories {

// Page tree (features/writing/widgets/page_tree_view): the dialogs it opens, each the
// content to show with StyledDialog::show (null: nothing), and whether a writing
// marathon runs (page taps are refused meanwhile; false until marathons exist).
inline UiFactory<QWidget *()> pageRestoreDialog;
inline UiFactory<QWidget *()> recentOpenDialog;
inline UiFactory<QWidget *()> notebookListDialog;
inline UiFactory<QWidget *(FormType, std::optional<Notebook>, std::function<void(Notebook)> onSuccess)> notebookDialog;
inline UiFactory<QWidget *(FormType, QString notebookId, std::optional<Story>, std::function<void(Story)> onSuccess)>
    storyDialog;
inline UiFactory<QWidget *(FormType, QString storyId, std::optional<Page> group, std::function<void(Page)> onSuccess)>
    groupDialog;
inline UiFactory<bool()> writingMarathonInProgress;

// Editor (features/editor/rozedizeru): the zen panel on a copy of the editor's text
// (it calls onChanged with every edit of the copy) and the preview of a tapped image
// link, each the content to show with StyledDialog::show. The editor's Ctrl+Alt+O
// opens recentOpenDialog above.
inline UiFactory<QWidget *(QString text, std::function<void(QString)> onChanged)> zenModePanel;
inline UiFactory<QWidget *(QString url)> imagePreviewDialog;

// Routes (core/routes): the screen each route shows. The route host falls back to a
// simple screen (product title and route name) while a factory is unset.
inline UiFactory<QWidget *(QWidget *parent)> loginScreen;
inline UiFactory<QWidget *(QWidget *parent)> firstSyncScreen;
inline UiFactory<QWidget *(QWidget *parent)> writingScreen;
inline UiFactory<QWidget *(QWidget *parent)> cardFloatScreen;

// Root (app/desktop_app): the dialogs of the application shortcuts (Ctrl+Alt+K; F1 opens
// keymapDialog below) and of the automatic update check (the latest version, its
// release notes in the user's language and its download address).
inline UiFactory<QWidget *()> settingDialog;
inline UiFactory<QWidget *(QString version, QString notes, QString downloadUrl)> updateDialog;

// Main scaffold (shell/scaffold): the window chrome above every screen's content (the
// title bar with the screen's actions, and the bar that drags the window), the route
// the window shows and a replacing navigation, and the marathon's word goal for the
// progress strip: bind(strip, apply) calls apply(wordGoal, started) on every marathon
// state whose goal is above 0, for as long as `strip` lives.
inline UiFactory<QWidget *(QList<QWidget *> actions, bool showWindowButtons, bool showMaximize, bool showMoveBar)>
    windowTitleBar;
inline UiFactory<QWidget *()> moveBar;
inline UiFactory<QString()> currentLocation;
inline UiFactory<void(QString path)> replaceRoute;
inline UiFactory<void(QObject *strip, std::function<void(int wordGoal, bool started)> apply)> bindMarathonGoal;

// Writing screen (features/writing/pages): its toolbar and tool column. Dialog contents
// are shown with StyledDialog::show; the widgets are placed where the screen puts them.
inline UiFactory<QWidget *(QWidget *parent)> marathonButton;
inline UiFactory<QWidget *(QWidget *parent)> marathonTimerField;
inline UiFactory<int()> marathonWordGoal;  // the running marathon's goal, 0 when none runs
inline UiFactory<QWidget *()> searchDialog;
inline UiFactory<QWidget *()> settingPanel;
inline UiFactory<QWidget *()> keymapDialog;
inline UiFactory<QWidget *()> soundEffectDialog;
// Whether white noise plays or key sounds are on: now, and on every change while
// `context` lives.
inline UiFactory<bool(QObject *context, std::function<void(bool active)> onChange)> listenSoundsActive;
inline UiFactory<QWidget *(QString id, WritingItemType type)> contentSnapshotDialog;
inline UiFactory<QWidget *(QString title, QString content)> markdownPreviewDialog;

// Writing screen's title bar (features/sync/widgets): the sync status button.
inline UiFactory<QWidget *(QWidget *parent)> syncButton;

} // namespace UiFactories
