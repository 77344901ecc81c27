#pragma once

#include "app/widgets/button/hover_icon_button.h"
#include "app/widgets/button/loading_elevated_button.h"
#include "app/widgets/menu/popup_menu.h"
#include "app/widgets/word_count/word_count_text.h"
#include "domain/entities/card.h"
#include "domain/entities/user.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QWidget>
#include <memory>

class ProfileCubit;
class Rozedizeru;
class SlipBoxCubit;

// The quick-capture window on "/slip-box/card-float": one editor for a new slip-box
// card, its word count and the add button. Every edit is kept as the user's unsaved
// card, so hiding the window, leaving the route or closing the program loses nothing;
// adding sends the card and takes the sent text out of the editor. The title bar picks
// an image, runs text recognition, sets the next card's title, switches the clipboard
// watcher and leads back to writing.
class CardFloatWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize windowSize{360, 360};

    // Without holders, the registered ones.
    explicit CardFloatWindow(QWidget *parent = nullptr);
    CardFloatWindow(SlipBoxCubit *slipBox, ProfileCubit *profile, QWidget *parent = nullptr);
    ~CardFloatWindow() override;

    // Sends the editor's text as a new card (Ctrl+S, the add button); with hideWindow the
    // window hides after a success (Ctrl+Alt+S).
    void addCard(bool hideWindow = false);
    // The title of the next card (Ctrl+Alt+T).
    void showTitleDialog();

    // Null until the unsaved card has loaded.
    Rozedizeru *editor() const { return editor_.get(); }
    LoadingElevatedButton *addButton() const { return addButton_; }
    PopupMenu *menu() const { return menu_; }
    HoverIconButton *clipboardWatcherButton() const { return watcherButton_; }
    WordCountText *wordCount() const { return wordCount_; }
    QWidget *scaffold() const { return scaffold_; }
    bool isBusy() const { return busy_; }
    QString chosenTitle() const { return chosenTitle_; }
    // The line above the text naming the chosen title (hidden while there is none).
    QWidget *chosenTitleNote() const { return titleNote_; }
    // The title as that line shows it (cut to its width).
    QString shownChosenTitle() const;
    // Whether the window hears the window's moves, resizes and focus now.
    bool isListeningToWindow() const { return !windowConnections_.isEmpty(); }

    // The new card and the unsaved card this window sends and keeps.
    static Card newCard(const QString &title, const QString &content, const QString &userId);
    static Card temporaryCard(const QString &content, const QString &userId);
    // The editor's text `now` once `sent` went out as a card: the text typed while it was
    // sent (the whole of `now` when the sent text itself was changed meanwhile).
    static QString textLeftAfterSending(const QString &now, const QString &sent);

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QList<QWidget *> buildTitleBarActions();
    // Makes a new editor and reloads the unsaved card into it (at start and on a change
    // of look).
    void build();
    QCoro::Task<void> load(quint64 serial);
    void showEditor(const QString &content);
    void focusEditor();
    void onUpdate();
    QCoro::Task<void> addCardFlow(bool hideWindow);
    void stopButton();
    void onClipboardChanged();
    void attachWindowListeners();
    void detachWindowListeners();
    void onResized(QSize size);
    void retranslate();
    void setChosenTitle(QString title);

    SlipBoxCubit *slipBox_;
    ProfileCubit *profile_;
    User user_;
    std::unique_ptr<Rozedizeru> editor_;
    QWidget *scaffold_ = nullptr;
    QWidget *body_ = nullptr;
    QPointer<QWidget> editorArea_;
    QPointer<LoadingElevatedButton> addButton_;
    QPointer<WordCountText> wordCount_;
    QPointer<HoverIconButton> imageButton_;
    QPointer<HoverIconButton> ocrButton_;
    QPointer<HoverIconButton> titleButton_;
    QPointer<HoverIconButton> watcherButton_;
    QPointer<HoverIconButton> menuButton_;
    QPointer<PopupMenu> menu_;
    bool busy_ = false;
    QWidget *titleNote_ = nullptr;
    QString chosenTitle_;
    quint64 loadSerial_ = 0;
    QList<QMetaObject::Connection> windowConnections_;
    QMetaObject::Connection clipboardConnection_;
    bool watching_ = false;
};
