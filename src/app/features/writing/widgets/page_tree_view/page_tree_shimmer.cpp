/*
 * Lays out the placeholder column once in the constructor: a title above rows of shimmers, pushed
 * to the top by a final stretch. The title's text and colour are set by retranslate and
 * applyColors, which run at the end of the constructor and again on a language or palette change.
 */
#include "app/features/writing/widgets/page_tree_view/page_tree_shimmer.h"

#include "app/core/localization/language_change.h"
#include "app/core/theme/text_style.h"
#include "app/core/theme/theme_application.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/placeholder/styled_shimmer.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

PageTreeShimmer::PageTreeShimmer(QWidget *parent) : QWidget(parent), title_(new QLabel)
{
    onLanguageChange(this, [this] { retranslate(); });
    setObjectName(QStringLiteral("pageTreeShimmer"));
    setFixedWidth(300);
    title_->setObjectName(QStringLiteral("pageTreeShimmerTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(defaultFont(12));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(0);
    column->addSpacing(8);
    column->addWidget(title_);
    column->addSpacing(24);
    for (int i = 0; i < rowCount; ++i) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        row->addWidget(StyledShimmer::round());
        row->addWidget(new StyledShimmer(180, 16, 4));
        row->addStretch(1);
        column->addLayout(row);
        // The gap goes between rows and not after the last one: ten rows have nine gaps.
        if (i + 1 < rowCount)
            column->addSpacing(16);
    }
    column->addStretch(1);
    retranslate();
    applyColors();
}

void PageTreeShimmer::retranslate()
{
    title_->setText(VeluLocalizations().allPages());
}

void PageTreeShimmer::applyColors()
{
    QPalette palette = title_->palette();
    palette.setColor(QPalette::WindowText, currentTokens().neutralGrey);
    // Just the label's palette is set, so the PaletteChange this causes goes to the label and does
    // not come back to this widget's changeEvent, which would call here again.
    title_->setPalette(palette);
}

void PageTreeShimmer::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        applyColors();
    QWidget::changeEvent(event);
}
