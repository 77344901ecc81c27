/*
 * Lays out, paints and hit-tests a wrapping row of colour chips, and wraps that row as a form
 * field. Painting, clicks and height all go through chipRectAt, so a chip is clicked where it is
 * drawn. The row keeps the chosen name, and the field reads and writes it there. A click stores
 * the name and then emits chosenByUser, which the field turns into didChange; a name set by code
 * just repaints.
 */
#include "app/widgets/form/styled_color_field.h"

#include "app/core/localization/language_change.h"
#include "app/core/global/global.h"
#include "app/core/theme/theme_application.h"
#include "app/l10n/velu_localizations.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

ColorChipRow::ColorChipRow(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ColorChipRow::setSelected(QString name)
{
    selected_ = std::move(name);
    update();
}

QRect ColorChipRow::chipRectAt(int index, int width) const
{
    // A row of n chips is n * 34 - 12 px wide, so adding one gap to the width makes the division
    // come out right. A width of 100 gives 112 / 34 = 3 per row, and index 4 lands in column 1 of
    // row 1, at (34, 34). The lower bound of 1 keeps the modulo from dividing by zero when the
    // width is below one chip.
    const int perRow = std::max(1, (width + gap) / (chipSize + gap));
    return {(index % perRow) * (chipSize + gap), (index / perRow) * (chipSize + gap), chipSize, chipSize};
}

QRect ColorChipRow::chipRect(const QString &name) const
{
    const auto &styles = Global::styles();
    for (size_t i = 0; i < styles.size(); ++i)
        if (styles[i].first == name) return chipRectAt(int(i), width());
    return {};
}

int ColorChipRow::heightForWidth(int width) const
{
    // The last chip lies in the lowest row, so its lower edge is the height. QRect::bottom() is
    // top + height - 1, hence the added 1: a single row gives 22.
    return chipRectAt(int(Global::styles().size()) - 1, width).bottom() + 1;
}

QSize ColorChipRow::sizeHint() const
{
    const int count = int(Global::styles().size());
    return {count * chipSize + (count - 1) * gap, chipSize};
}

void ColorChipRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Layouts that ignore height-for-width still leave room for every row.
    const int needed = heightForWidth(width());
    if (minimumHeight() != needed) setMinimumHeight(needed);
}

void ColorChipRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ring = currentTokens().background;
    const auto &styles = Global::styles();
    for (size_t i = 0; i < styles.size(); ++i) {
        const auto &[name, colour] = styles[i];
        const QRectF chip = QRectF(chipRectAt(int(i), width()));
        const bool chosen = name == selected_;
        // The chosen chip is filled out to its 1.5 px ring; the others show a smaller
        // circle inside a thin ring of the background colour.
        const qreal border = chosen ? 1.5 : 1.0;
        p.setPen(QPen(chosen ? colour : ring, border));
        p.setBrush(chosen ? colour : Qt::transparent);
        // Qt centres the pen on the outline, so insetting by half its width keeps the whole ring
        // inside the chip's square.
        p.drawEllipse(chip.adjusted(border / 2, border / 2, -border / 2, -border / 2));
        if (!chosen) {
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            p.drawEllipse(chip.adjusted(3, 3, -3, -3));
        }
    }
}

void ColorChipRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) return;
    const QPoint pos = event->position().toPoint();
    const auto &styles = Global::styles();
    for (size_t i = 0; i < styles.size(); ++i) {
        const QRect chip = chipRectAt(int(i), width());
        const QPoint d = pos - chip.center();
        // The target is the circle, not its square: squared distances are compared with 11 * 11 =
        // 121, so a click 8 px off in both directions (128) misses.
        if (d.x() * d.x() + d.y() * d.y() > (chipSize / 2) * (chipSize / 2)) continue;
        if (styles[i].first == selected_) return;  // the chosen chip changes nothing
        // Stored before the signal goes out, so that a listener asking for fieldValue already gets
        // the new name.
        setSelected(styles[i].first);
        Q_EMIT chosenByUser(selected_);
        return;
    }
}

StyledColorField::StyledColorField(QString initialValue, QMargins insets, QWidget *parent)
    : QWidget(parent), FormField(QStringLiteral("style"), {}, std::move(initialValue)),
      label_(new FieldLabel(VeluLocalizations().color(), this)), chips_(new ColorChipRow(this))
{
    onLanguageChange(this, [this] { label_->setText(VeluLocalizations().color()); });
    setObjectName(name());
    label_->setObjectName(QStringLiteral("styleLabel"));
    chips_->setObjectName(QStringLiteral("styleChips"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(insets);
    column->setSpacing(12);
    column->addWidget(label_);
    column->addWidget(chips_);
    connect(chips_, &ColorChipRow::chosenByUser, this, [this] { didChange(); });
}

QVariant StyledColorField::fieldValue() const
{
    if (chips_->selected().isEmpty()) return QVariant(QString());
    return chips_->selected();
}

void StyledColorField::setFieldValue(const QVariant &value)
{
    chips_->setSelected(value.toString());
}
