/*
 * Lays out grey loading bars in a fixed-width block; the constructor does all the work, and bars_
 * keeps the bars in top-to-bottom order for bars() to return.
 */
#include "app/features/writing/pages/writing_screen_shimmer.h"

#include "app/widgets/placeholder/styled_shimmer.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

WritingScreenShimmer::WritingScreenShimmer(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("writingScreenShimmer"));
    auto *block = new QWidget;
    block->setFixedWidth(600);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Adds one bar and records it; the gaps between bars are added separately because they differ.
    const auto bar = [&](int width) {
        auto *shimmer = new StyledShimmer(width, 5, 24);
        bars_.append(shimmer);
        column->addWidget(shimmer, 0, Qt::AlignLeft);
    };
    bar(300);
    column->addSpacing(16);
    bar(480);
    column->addSpacing(12);
    bar(120);
    column->addSpacing(12);
    bar(360);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 24, 0, 0);
    auto *row = new QHBoxLayout;
    // Equal stretches on both sides keep the block centred at any width.
    row->addStretch(1);
    row->addWidget(block);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
}
