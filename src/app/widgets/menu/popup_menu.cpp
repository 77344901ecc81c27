#include "app/widgets/menu/popup_menu.h"

#include "app/core/theme/theme_application.h"
#include "app/widgets/button/glyph.h"
#include "app/widgets/button/hover_icon_button.h"
#include "app/widgets/overlay/overlay_host.h"
#include "app/widgets/overlay/soft_shadow.h"
#include "app/widgets/overlay/styled_dialog.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr int chipGap = 12;
constexpr int chipPadding = 8;
constexpr int glyphSize = 14;

QFont chipFont(const QFont &base)
{
    QFont f = base;
    f.setPixelSize(12);
    return f;
}

// One chip: glyph, label, 8 px padding, corner radius 5, elevation 1, no outline.
class PopupChip : public QAbstractButton {
public:
    PopupChip(const PopupMenuItemData &item, QWidget *parent) : QAbstractButton(parent), glyph_(item.glyph)
    {
        setText(item.label);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::StrongFocus);
        setObjectName(QStringLiteral("popupChip"));
    }

    QSize sizeHint() const override
    {
        const QFontMetrics fm(chipFont(font()));
        int w = fm.horizontalAdvance(text()) + 2 * chipPadding + 2;
        if (!glyph_.isEmpty()) w += glyphSize + 8;
        return {w, qMax(fm.height(), glyphSize) + 2 * chipPadding + 2};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemeTokens &t = currentTokens();
        const QRectF box = QRectF(rect()).adjusted(0, 0, 0, -1);
        QColor shadow = t.shadow;
        p.setPen(Qt::NoPen);
        p.setBrush(shadow);
        p.drawRoundedRect(box.translated(0, 1), 5, 5);
        QColor fill = t.popupChipBackground;
        if (isDown()) fill = fill.darker(110);
        else if (underMouse() || hasFocus()) fill = t.dark ? fill.lighter(125) : fill.darker(106);
        p.setBrush(fill);
        p.drawRoundedRect(box, 5, 5);
        qreal x = box.left() + chipPadding;
        if (!glyph_.isEmpty()) {
            const QPixmap pm = glyphPixmap(glyph_, t.popupChipGlyph, glyphSize, devicePixelRatioF());
            p.drawPixmap(QPointF(x, box.center().y() - glyphSize / 2.0), pm);
            x += glyphSize + 8;
        }
        p.setFont(chipFont(font()));
        p.setPen(t.text.labelLarge.color.value_or(t.textColor));
        p.drawText(QRectF(x, box.top(), box.right() - x, box.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    QString glyph_;
};

// The opened menu: the chips in a column; a click between them counts as the background.
class PopupMenuPanel : public QWidget {
public:
    explicit PopupMenuPanel(std::function<void()> close) : close_(std::move(close))
    {
        setObjectName(QStringLiteral("popupMenuPanel"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(chipGap);
        layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        event->accept();
        if (close_) close_();
    }

private:
    std::function<void()> close_;
};

}  // namespace

PopupMenu::PopupMenu(QList<PopupMenuItemData> items, HoverIconButton *trigger, QWidget *parent)
    : QWidget(parent), items_(std::move(items)), trigger_(trigger)
{
    setObjectName(QStringLiteral("popupMenu"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(trigger_);
    trigger_->setOnTap([this] { open(); });
}

void PopupMenu::open()
{
    OverlayHost *host = OverlayHost::installed();
    if (!host || handle_.isOpen()) return;
    QPointer<PopupMenu> self(this);
    auto closeMenu = [self] {
        if (self) StyledDialog::dismiss(self->handle_);
    };
    auto *panel = new PopupMenuPanel(closeMenu);
    for (const PopupMenuItemData &item : items_) {
        auto *chip = new PopupChip(item, panel);
        const std::function<void()> action = item.onPressed;
        QObject::connect(chip, &QAbstractButton::clicked, panel, [action, closeMenu] {
            if (action) action();
            closeMenu();
        });
        panel->layout()->addWidget(chip);
    }
    panel->adjustSize();
    // The line starts at the trigger's centre moved by (-5, 30), chips aligned left.
    const QPoint centre = trigger_->mapTo(trigger_->window(), trigger_->rect().center());
    DialogOptions options;
    options.position = centre + QPoint(-5, 30);
    options.maskColor = currentTokens().popupMenuMask;
    handle_ = host->showDialog(panel, std::move(options));
}
