#pragma once

#include "app/widgets/overlay/styled_dialog.h"
#include "core/utils/date_time.h"

#include <optional>

class QLabel;

// What a finished marathon came to, as the server counted it: the times, the minutes,
// the goal, the words and the speed, with a word on the goal when there was one.
class WritingMarathonResultDialog : public StyledDialog {
    Q_OBJECT

public:
    struct Result {
        std::optional<DateTime> startAt;
        std::optional<DateTime> endAt;
        int duration = 0;
        int wordGoal = 0;
        int wordCount = 0;
        int speed = 0;
    };

    explicit WritingMarathonResultDialog(Result result, QWidget *parent = nullptr);

    // The line on the goal; null without a goal.
    QLabel *judgement() const { return judgement_; }
    // The value shown in each row, top to bottom.
    QStringList values() const;
    QStringList labels() const;

private:
    void retranslate();

    Result result_;
    QLabel *judgement_ = nullptr;
    QList<QLabel *> labels_;
    QList<QLabel *> values_;
    QLabel *help_;
};
