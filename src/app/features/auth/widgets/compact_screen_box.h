#pragma once

#include <QString>
#include <QWidget>

class QVBoxLayout;

// The rounded box of the compact screens (sign-in, first synchronisation): their content,
// limited to the compact window's size, fading in when first shown.
class CompactScreenBox : public QWidget {
    Q_OBJECT
public:
    static constexpr int cornerRadius = 24;
    static constexpr int fadeMs = 500;

    CompactScreenBox(QSize maximum, QWidget *parent = nullptr);

    QVBoxLayout *column() const { return column_; }
    QColor boxColor() const;
    // As wide as the compact window lets it be, whatever the language: the fields do not
    // narrow with shorter labels.
    QSize sizeHint() const override;

    // Puts `content` into the main scaffold of a compact route (no side menu, no
    // title-bar actions, the maximise button shown) filling `screen`.
    static QWidget *frame(QWidget *screen, QWidget *content, const QString &location);
    // Fades `widget` in over fadeMs (scaled by Motion).
    static void fadeIn(QWidget *widget);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QVBoxLayout *column_;
};
