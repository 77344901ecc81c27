#pragma once

#include <QWidget>

// The word count beside the editor: the count, and "/target" when a target is set.
// Whether punctuation counts is fixed when the label is made (the caller reads the
// setting); a changed setting applies only to a label made later.
class WordCountText : public QWidget {
    Q_OBJECT

public:
    WordCountText(const QString &text, int target, bool includePunctuation, QWidget *parent = nullptr);

    // Recounts `text` with the flag given at creation and shows the new count.
    void updateWordCount(const QString &text);
    // Shows a count made elsewhere (the editor keeps its own, edit by edit, where a
    // recount of a long page at every key would be slow).
    void showCount(int count);
    int count() const { return count_; }
    bool includesPunctuation() const { return includeToken_; }
    int target() const { return target_; }
    // A new target shows at the next recount (the label does not recount by itself).
    void setTarget(int target) { target_ = target; }
    // While a target is shown, the count less `start` is shown against it (never below
    // 0): what was written towards the target since the count was `start`. Shows at the
    // next recount, like the target.
    void setStart(int start) { start_ = start; }
    int start() const { return start_; }
    QString shownText() const;

    // The count the label gives a text.
    static int countOf(const QString &text, bool includeToken);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QFont labelFont() const;
    int target_;
    int shownTarget_;
    int start_ = 0;
    int shownStart_ = 0;
    bool includeToken_;
    int count_ = 0;
};
