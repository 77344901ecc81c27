/*
 * Builds the set-up form of a marathon and turns its answers into the starting event. The goal and
 * the time each have a toggle with a number field beside it: choosing custom fills in a default,
 * and choosing free style empties the field, which is later read as 0. The mode toggle drives both
 * pairs through the same two methods. start() sends the event and closes the dialog only when the
 * form is valid. Most texts are set both in the constructor and in retranslate(), so a new one
 * belongs in both.
 */
#include "app/features/writing/widgets/writing_marathon/writing_marathon_dialog.h"

#include "app/core/localization/language_change.h"
#include "app/features/writing/bloc/writing_marathon_bloc.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/styled_elevated_button.h"
#include "app/widgets/form/form.h"
#include "app/widgets/form/styled_text_field.h"
#include "app/widgets/form/styled_toggle_field.h"
#include "app/widgets/overlay/dialog_title.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <limits>

namespace {

// The form knows its fields by these names: a value is set and read under the name its field was
// built with.
const QString wordGoalName = QStringLiteral("wordGoal");
const QString customWordGoalName = QStringLiteral("customWordGoal");
const QString timeName = QStringLiteral("time");
const QString customTimeName = QStringLiteral("customTime");
const QString modeName = QStringLiteral("mode");
const QString defaultWordGoal = QStringLiteral("480");
const QString defaultMinutes = QStringLiteral("30");

// The clock counts seconds and the marathon keeps its numbers in 32 bits: a greater
// number would wrap round (a goal to 0, a time to an end at the first tick).
constexpr int largestWordGoal = std::numeric_limits<int>::max();
// 2147483647 / 60 gives 35791394 minutes, which are 2147483640 seconds and still fit; one minute
// more would not.
constexpr int largestMinutes = std::numeric_limits<int>::max() / 60;

// The bound goes in as a double, which holds each 32-bit number exactly, so the largest allowed
// value is not rounded. A number that is too large gets the same message as one that is not whole.
Validator wholeNumberValidator(int largest)
{
    const QString numeric = VeluLocalizations().numeric();
    return Validators::compose(
        {Validators::min(0), Validators::integer(numeric), Validators::max(double(largest), numeric)});
}

// The formatter keeps signs and decimal points from being typed; the size of the number is left to
// the validator.
StyledTextField *customField(const QString &name, const QString &suffix, int largest)
{
    const VeluLocalizations l10n;
    return new StyledTextField(name, {.hint = l10n.custom(),
                                      .validator = wholeNumberValidator(largest),
                                      .keyboardType = KeyboardType::number,
                                      .suffixText = suffix,
                                      .inputFormatters = {InputFormatter::digitsOnly()},
                                      .maxWidth = 150,
                                      .floatingLabelBehavior = FloatingLabelBehavior::never});
}

// An empty or absent field counts as 0.
int wholeNumber(const Form *form, const QString &name)
{
    // toInt() also gives 0 for text that is no number or does not fit an int. That would pass for
    // an empty field, so the form must be validated before this is read.
    return form->value(name).toString().trimmed().toInt();
}

} // namespace

// 540 high: the English mode description takes a line more than the Chinese one, and a
// lower box squeezes the rows above it out of line.
WritingMarathonDialog::WritingMarathonDialog(WritingMarathonBloc *bloc, std::optional<User> author, QWidget *parent)
    : StyledDialog(VeluLocalizations().writingMarathon(), new Form, {.maxWidth = 500, .maxHeight = 540}, parent),
      bloc_(bloc), author_(std::move(author)), form_(static_cast<Form *>(child()))
{
    setObjectName(QStringLiteral("writingMarathonDialog"));
    const VeluLocalizations l10n;
    const QStringList freeOrCustom{l10n.freeStyle(), l10n.custom()};

    wordGoal_ = new StyledToggleField(wordGoalName, {.label = l10n.wordGoal(),
                                                     .options = freeOrCustom,
                                                     .onChanged = [this](int choice) { chooseWordGoal(choice); }});
    customWordGoal_ = customField(customWordGoalName, l10n.wordString(), largestWordGoal);
    time_ = new StyledToggleField(timeName, {.label = l10n.time(),
                                             .options = freeOrCustom,
                                             .onChanged = [this](int choice) { chooseTime(choice); }});
    customTime_ = customField(customTimeName, l10n.minutes(), largestMinutes);
    mode_ = new StyledToggleField(modeName, {.label = l10n.mode(),
                                             .options = {l10n.freeMode(), l10n.challengeMode(), l10n.survivalMode()},
                                             // "Challenge Mode" needs more than the usual 100 px.
                                             .optionWidth = 124,
                                             .onChanged = [this](int mode) { chooseMode(mode); }});

    // Two fields share a line here, so they are laid out by hand and then registered with the form
    // in calls of their own.
    const auto row = [this](StyledToggleField *choice, StyledTextField *custom) {
        auto *line = new QHBoxLayout;
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(16);
        // The toggle has a label and the number field only a hint, so the two are lined up by
        // their lower edges.
        line->addWidget(choice, 0, Qt::AlignBottom);
        line->addWidget(custom, 0, Qt::AlignBottom);
        line->addStretch(1);
        form_->column()->addLayout(line);
        form_->registerField(choice);
        form_->registerField(custom);
    };
    row(wordGoal_, customWordGoal_);
    row(time_, customTime_);
    form_->addField(mode_);

    modeDescription_ = new QLabel(form_);
    modeDescription_->setObjectName(QStringLiteral("writingMarathonModeDesc"));
    modeDescription_->setTextFormat(Qt::PlainText);
    modeDescription_->setWordWrap(true);
    QFont small = modeDescription_->font();
    small.setPixelSize(12);
    modeDescription_->setFont(small);
    form_->column()->addWidget(modeDescription_);
    form_->column()->addSpacing(16);

    start_ = new StyledElevatedButton([this] { start(); }, l10n.start(), 150, 40, QStringLiteral("start"));
    start_->setObjectName(QStringLiteral("startMarathonButton"));
    form_->column()->addWidget(start_, 0, Qt::AlignHCenter);
    // Takes up the height left over, so the rows stay together at the top.
    form_->column()->addStretch(1);

    // Also needed at the start: the mode description gets its text only there.
    retranslate();
    onLanguageChange(this, [this] { retranslate(); });
}

void WritingMarathonDialog::retranslate()
{
    const VeluLocalizations l10n;
    titleWidget()->setTitle(l10n.writingMarathon());
    const QStringList freeOrCustom{l10n.freeStyle(), l10n.custom()};
    wordGoal_->label()->setText(l10n.wordGoal());
    wordGoal_->setOptions(freeOrCustom);
    time_->label()->setText(l10n.time());
    time_->setOptions(freeOrCustom);
    mode_->label()->setText(l10n.mode());
    mode_->setOptions({l10n.freeMode(), l10n.challengeMode(), l10n.survivalMode()});
    for (StyledTextField *custom : {customWordGoal_, customTime_})
        custom->lineEdit()->setPlaceholderText(l10n.custom());
    customWordGoal_->suffix()->setText(l10n.wordString());
    customTime_->suffix()->setText(l10n.minutes());
    // The message ends with a line break that would only leave a gap.
    modeDescription_->setText(l10n.writingMarathonModeDesc().trimmed());
    start_->setLabel(l10n.start());
}

void WritingMarathonDialog::chooseWordGoal(int choice)
{
    // chooseMode() calls this too, with no tap on this toggle behind it, so the toggle's own value
    // has to be set here.
    form_->setValue(wordGoalName, choice);
    if (choice == customChoice) {
        // Replaces whatever number stood in the field, also when custom is chosen again.
        form_->setValue(customWordGoalName, defaultWordGoal);
        customWordGoal_->lineEdit()->setFocus(Qt::OtherFocusReason);
    } else {
        // An empty field is read as 0 in start(), and a goal of 0 is one the clock never checks or
        // celebrates.
        form_->setValue(customWordGoalName, QString());
    }
}

void WritingMarathonDialog::chooseTime(int choice)
{
    form_->setValue(timeName, choice);
    if (choice == customChoice) {
        form_->setValue(customTimeName, defaultMinutes);
        customTime_->lineEdit()->setFocus(Qt::OtherFocusReason);
    } else {
        form_->setValue(customTimeName, QString());
    }
}

void WritingMarathonDialog::chooseMode(int mode)
{
    form_->setValue(modeName, mode);
    // Challenge presets 480 words and 30 minutes; the other modes clear both numbers. The author
    // can still change either toggle afterwards, but choosing a mode again overwrites those
    // changes.
    const int choice = mode == int(WritingMarathonMode::challenge) ? customChoice : freeStyleChoice;
    chooseWordGoal(choice);
    // Comes second, so after choosing challenge the focus ends on the time, not on the word goal.
    chooseTime(choice);
}

void WritingMarathonDialog::start()
{
    form_->save();
    if (!form_->validate()) {
        // The keys go to the number to correct, not to the start button.
        form_->focusFirstInvalid();
        return;
    }
    const int mode = form_->value(modeName).toInt();
    WritingMarathon marathon;
    // The goal and time toggles are not asked: the number fields alone decide, since free style
    // has emptied them.
    marathon.wordGoal = wholeNumber(form_, customWordGoalName);
    marathon.countdown = wholeNumber(form_, customTimeName);
    // A number that matches neither mode becomes free style, so no unknown value is cast into the
    // enum.
    marathon.mode = mode == int(WritingMarathonMode::challenge)  ? WritingMarathonMode::challenge
                    : mode == int(WritingMarathonMode::survival) ? WritingMarathonMode::survival
                                                                 : WritingMarathonMode::freeStyle;
    marathon.author = author_;
    // Without a bloc nothing starts, but the dialog still closes.
    if (bloc_)
        bloc_->add(WritingMarathonStarted{.writingMarathon = marathon});
    // Closes without waiting for the server. The clock starts later, with the started state, and
    // not at all if the server did not create the marathon.
    StyledDialog::dismissContaining(this);
}
