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

} // namespace UiFactories
