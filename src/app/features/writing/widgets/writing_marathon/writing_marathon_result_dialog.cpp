/*
 * Builds the result window once in the constructor and fills in its texts separately, so they can
 * be written again while the window is open. The constructor creates an optional goal line, a grid
 * of label and value pairs, and a help text, all without text. retranslate then writes every text
 * from the stored result, first at construction and again on each language or theme change. The
 * two label lists are the shared state: index i in both is grid row i.
 */
#include "app/features/writing/widgets/writing_marathon/writing_marathon_result_dialog.h"

#include "app/core/localization/language_change.h"
#include "app/core/theme/theme_application.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/overlay/dialog_title.h"
#include "core/utils/helper.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The text is set later, by retranslate. Plain text format keeps characters such as < from being
// read as markup.
QLabel *plainLabel(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Must equal the number of entries in both lists in retranslate, which are indexed up to this
// count.
constexpr int rowCount = 6;

} // namespace

WritingMarathonResultDialog::WritingMarathonResultDialog(Result result, QWidget *parent)
    : StyledDialog(VeluLocalizations().writingMarathonStats(), new QWidget, {.maxWidth = 420, .maxHeight = 400},
                   parent),
      result_(result)
{
    setObjectName(QStringLiteral("writingMarathonResultDialog"));
    QWidget *body = child();
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // A goal of 0 means there was none: judgement_ stays null, which retranslate checks for, while
    // the goal row in the table still shows 0.
    if (result_.wordGoal != 0) {
        judgement_ = plainLabel(body, QStringLiteral("marathonJudgement"));
        QFont bold = judgement_->font();
        bold.setPixelSize(16);
        bold.setBold(true);
        judgement_->setFont(bold);
        column->addWidget(judgement_);
    }
    auto *table = new QGridLayout;
    table->setContentsMargins(0, 0, 0, 0);
    table->setHorizontalSpacing(0);
    table->setVerticalSpacing(8);
    table->setColumnMinimumWidth(0, 150);
    table->setColumnStretch(1, 1);
    for (int row = 0; row < rowCount; ++row) {
        QLabel *label = plainLabel(body, QStringLiteral("marathonStatLabel%1").arg(row));
        label->setFixedWidth(150);
        QLabel *value = plainLabel(body, QStringLiteral("marathonStatValue%1").arg(row));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        table->addWidget(label, row, 0);
        table->addWidget(value, row, 1);
        labels_.append(label);
        values_.append(value);
    }
    column->addLayout(table);
    help_ = plainLabel(body, QStringLiteral("writingMarathonStatsHelp"));
    help_->setWordWrap(true);
    QFont small = help_->font();
    small.setPixelSize(12);
    help_->setFont(small);
    // A palette role instead of a fixed colour lets the help text follow the palette.
    help_->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(help_);
    column->addStretch(1);

    // Has to come after the widgets are built, since it writes into all of them.
    retranslate();
    onLanguageChange(this, [this] { retranslate(); });
    // The judgement's colour follows the look.
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] { retranslate(); });
}

// With a goal of 500, 500 words give the congratulation in the accent colour, and 499 give the
// encouragement in the danger colour.
void WritingMarathonResultDialog::retranslate()
{
    const VeluLocalizations l10n;
    titleWidget()->setTitle(l10n.writingMarathonStats());
    if (judgement_) {
        // Reaching the goal exactly is a success.
        const bool reached = result_.wordCount >= result_.wordGoal;
        judgement_->setText(reached ? l10n.challengeCongratulations() : l10n.challengeKeepGoing());
        QPalette palette = judgement_->palette();
        palette.setColor(QPalette::WindowText, reached ? currentTokens().accentText : currentTokens().danger);
        judgement_->setPalette(palette);
    }
    const QStringList labels{l10n.startTime(), l10n.endTime(), l10n.duration(),
                             l10n.wordGoal(),  l10n.marathonWords(), l10n.speed()};
    // Same order as the labels above, because both are matched by row; a new row needs an entry in
    // each list and a higher rowCount.
    const QStringList values{
        Helper::formatDate(result_.startAt),
        Helper::formatDate(result_.endAt),
        QString::number(result_.duration) + l10n.mins(),
        QString::number(result_.wordGoal),
        QString::number(result_.wordCount),
        QString::number(result_.speed) + QLatin1Char('/') + l10n.min(),
    };
    for (int row = 0; row < rowCount; ++row) {
        labels_[row]->setText(labels[row]);
        values_[row]->setText(values[row]);
    }
    help_->setText(l10n.writingMarathonStatsHelp());
}

// Reads the texts back from the widgets, so units are included: a duration of 30 comes back as
// "30" followed by the localized minutes text.
QStringList WritingMarathonResultDialog::values() const
{
    QStringList texts;
    for (const QLabel *value : values_)
        texts.append(value->text());
    return texts;
}

QStringList WritingMarathonResultDialog::labels() const
{
    QStringList texts;
    for (const QLabel *label : labels_)
        texts.append(label->text());
    return texts;
}
