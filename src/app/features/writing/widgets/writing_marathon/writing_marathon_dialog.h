#pragma once

#include "app/widgets/overlay/styled_dialog.h"
#include "domain/entities/user.h"

#include <optional>

class Form;
class QLabel;
class StyledElevatedButton;
class StyledTextField;
class StyledToggleField;
class WritingMarathonBloc;

// The set-up of a writing marathon: a word goal, a time in minutes and a mode. Start
// hands the marathon to the holder and closes; the holder creates it on the server.
class WritingMarathonDialog : public StyledDialog {
    Q_OBJECT

public:
    // The choices of "wordGoal" and "time", and of "mode" (a WritingMarathonMode).
    enum Choice { freeStyleChoice = 0, customChoice = 1 };

    WritingMarathonDialog(WritingMarathonBloc *bloc, std::optional<User> author, QWidget *parent = nullptr);

    Form *form() const { return form_; }
    StyledToggleField *wordGoalChoice() const { return wordGoal_; }
    StyledToggleField *timeChoice() const { return time_; }
    StyledToggleField *modeChoice() const { return mode_; }
    StyledTextField *customWordGoalField() const { return customWordGoal_; }
    StyledTextField *customTimeField() const { return customTime_; }
    StyledElevatedButton *startButton() const { return start_; }

    // What a choice does when it is set, by the author or by the mode.
    void chooseWordGoal(int choice);
    void chooseTime(int choice);
    void chooseMode(int mode);
    // Validates, then starts the marathon and closes; an invalid form stays.
    void start();

private:
    void retranslate();

    WritingMarathonBloc *bloc_;
    std::optional<User> author_;
    Form *form_;
    StyledToggleField *wordGoal_;
    StyledTextField *customWordGoal_;
    StyledToggleField *time_;
    StyledTextField *customTime_;
    StyledToggleField *mode_;
    QLabel *modeDescription_;
    StyledElevatedButton *start_;
};
