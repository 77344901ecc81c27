#pragma once

#include "app/features/editor/rozedizeru/special_text/mark_tokenizer.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class HoverIconButton;
class QPropertyAnimation;
class QScrollArea;
class Rozedizeru;
class TextEditingController;
class WordCountText;
class ZenModeCubit;

// Distraction-free writing over the whole window: its own editor on a copy of the
// opener's text (every edit goes back through onChange at once, and a text the opener's
// controller is given from elsewhere replaces the copy, so the next zen key never writes
// an older text back), the caret's line kept near the middle, the other lines dimmed or,
// in flow mode, hidden.
class ZenModePanel final : public QWidget {
    Q_OBJECT

public:
    // `onChange` gets each zen edit (in positions of the zen text) and the zen text after it.
    using OnChange = std::function<void(TextChange change, const QString &text)>;
    ZenModePanel(QString text, OnChange onChange, TextEditingController *opener = nullptr, QWidget *parent = nullptr);
    ~ZenModePanel() override;

    Rozedizeru *editor() const { return editor_.get(); }
    ZenModeCubit *cubit() const { return cubit_; }
    QScrollArea *column() const { return column_; }
    WordCountText *wordCount() const { return wordCount_; }
    HoverIconButton *flowButton() const { return flow_; }
    HoverIconButton *soundButton() const { return sound_; }
    // The editor column's width for the `editorWidth` setting in a window `windowWidth` wide.
    static int editorWidth(const QString &setting, int windowWidth);

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;
    void paintEvent(QPaintEvent *) override;
    void changeEvent(QEvent *) override;

private:
    void retranslate();
    void relayout();
    void afterLayout();
    // An edit of the zen text: it goes back to the opener, and the count follows.
    void onEdit();
    void writeBack(TextChange change);
    // The opener's text changed: unless it was zen's own edit, the copy takes it.
    void followOpener();
    // The word count and the goal bar of the present text and marathon.
    void showCount();
    void keepCursorCentered(qreal position, qreal lineHeight);
    void scrollColumnTo(int value, int ms, bool fastOutSlowIn);

    OnChange onChange_;
    QPointer<TextEditingController> opener_;
    bool writingBack_ = false;  // zen's edit is on its way to the opener
    bool following_ = false;    // the copy is taking the opener's text
    std::unique_ptr<Rozedizeru> editor_;
    ZenModeCubit *cubit_;
    QString editorWidthSetting_;
    bool includePunctuation_ = false;
    qreal lastCaret_ = 0;
    bool placed_ = false; // the opening put the caret at the end
    int wordGoal_ = 0;
    int startWords_ = 0;  // the page's words when the running marathon started
    bool marathonStarted_ = false;

    QWidget *goalBar_;
    QWidget *titleBar_;
    QScrollArea *column_;
    QWidget *topSpace_;
    QWidget *editorBox_;
    QWidget *bottomSpace_;
    HoverIconButton *flow_;
    HoverIconButton *close_;
    HoverIconButton *sound_ = nullptr;
    WordCountText *wordCount_;
    QPointer<QPropertyAnimation> scroll_;
};

namespace zen_mode {
// Fills the zen panel's slot and zen mode's text controller.
void registerFactories();
} // namespace zen_mode
