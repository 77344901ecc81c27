#pragma once

#include "core/utils/date_time.h"
#include "domain/entities/desktop_setting.h"
#include "domain/entities/writing_item.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class HoverIconButton;
class LoadingElevatedButton;
class PopupMenu;
struct PopupMenuItemData;
class PageTreeBloc;
class ProfileCubit;
class QLabel;
class QLineEdit;
class QStackedWidget;
class Rozedizeru;
class WordCountText;
class WritingBloc;
struct WritingEditorPlace;
class WritingScreenShimmer;
class WritingState;
class VeluLocalizationsBase;

// The screen of "/writing": the open page's title above the editor, a narrow tool
// column beside it and the writing toolbar in the title bar, inside the main scaffold.
// It keeps no data of its own: the page comes from WritingBloc, which saves every
// change of the title or the text.
class WritingScreen : public QWidget {
    Q_OBJECT

public:
    // What the content area shows.
    enum class View { placeholder, loadFail, download, editor, empty, nothing };

    // Looks up the holders of the application.
    explicit WritingScreen(QWidget *parent = nullptr);
    WritingScreen(WritingBloc *writing, PageTreeBloc *pageTree, ProfileCubit *profile, QWidget *parent = nullptr);
    ~WritingScreen() override;

    // The editor column's width for the `editorWidth` setting in a window `mediaWidth`
    // wide: "wide" two thirds of it, "full" it less 80, anything else 636; never more
    // than the window.
    static int editorWidth(const QString &setting, int mediaWidth);

    View view() const { return view_; }
    QWidget *scaffold() const { return scaffold_; }
    QLineEdit *titleField() const { return titleField_; }
    Rozedizeru *editor() const { return editor_.get(); }
    WritingBloc *writing() const { return writing_; }
    QWidget *editorColumn() const { return editorColumn_; }
    WordCountText *wordCount() const { return wordCount_; }
    LoadingElevatedButton *retryButton() const { return retry_; }
    LoadingElevatedButton *downloadButton() const { return download_; }
    // The quiet "not saved" mark beside the title, shown while saves fail.
    QLabel *notSavedMark() const { return notSavedMark_; }
    HoverIconButton *sideMenuButton() const { return sideMenuButton_; }
    const Page &currentPage() const { return currentPage_; }
    bool hasCustomBackground() const { return !backgroundPath_.isEmpty(); }

    // The shortcuts of the editor area.
    void addPage();
    void preview();
    void showSearch();
    void showSoundEffect();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static void fadeIn(QWidget *widget);
    DesktopSetting desktopSetting() const;
    void retranslate();
    // Shows the recent page again. For a change of theme or language (`keepEditor`), an
    // editor whose text equals the page read stays, with its caret and undo.
    void reload(bool keepEditor = false);
    QCoro::Task<void> init(quint64 serial);
    QCoro::Task<void> addPageFlow();
    void render(const WritingState &state);
    void show(View view, QWidget *widget);
    void buildEditor(const Page &page);
    bool keepEditor(const Page &page);
    void releaseEditor();
    // The caret, selection and scrolled place of the editor shown now.
    WritingEditorPlace placeInEditor() const;
    QString savedTitle() const;
    void takeCaret(const QWidget *previousArea);
    QWidget *buildToolColumn();
    QList<QWidget *> buildToolbar();
    // The "more" menu's entries, in the present language.
    QList<PopupMenuItemData> moreMenuItems() const;
    void bindShortcuts(QWidget *area);
    void onTitleEdited(const QString &text);
    void onUpdate();
    // A pull changed the open page: its text in place, or a toast that both were kept.
    void onPagePulled(const WritingState &state);
    void showPulledText(const Page &page);
    void download();
    void layOutEditorArea();
    QWidget *pictureView(const QString &picture, QWidget *below, const QString &name);

    WritingBloc *writing_;
    PageTreeBloc *pageTree_;
    ProfileCubit *profile_;

    QWidget *scaffold_ = nullptr;
    QStackedWidget *content_;
    WritingScreenShimmer *shimmer_;
    QWidget *failView_;
    QWidget *downloadView_;
    QWidget *emptyView_;
    QWidget *blank_;
    LoadingElevatedButton *retry_;
    LoadingElevatedButton *download_;
    QLabel *emptyText_;
    QPointer<QWidget> editorArea_;
    QWidget *editorColumn_ = nullptr;
    QWidget *toolColumn_ = nullptr;
    QLineEdit *titleField_ = nullptr;
    QLabel *notSavedMark_ = nullptr;
    std::unique_ptr<Rozedizeru> editor_;
    WordCountText *wordCount_ = nullptr;
    QPointer<QWidget> marathonClock_;
    HoverIconButton *sideMenuButton_ = nullptr;
    PopupMenu *moreMenu_ = nullptr;
    struct Tooltip {
        QPointer<QWidget> button;  // a HoverIconButton; the tool column's go with their editor
        QString (VeluLocalizationsBase::*text)() const;
    };
    QList<Tooltip> tooltips_;

    View view_ = View::nothing;
    Page currentPage_;
    QString lastTitle_;
    qint64 snapshotInterval_ = 60000;
    QString backgroundPath_;
    std::optional<DateTime> lastEditTime_;
    bool initWaiting_ = false;
    bool keepEditorOnLoad_ = false;
    bool keepOpenPage_ = false;
    quint64 initSerial_ = 0;
    quint64 renderCount_ = 0;
};
