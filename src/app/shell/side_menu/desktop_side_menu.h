#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class HoverIconButton;
class QLabel;
class QVBoxLayout;

// The one navigation entry of the side menu: the selection marker while selected, a
// glyph and a label.
class SideMenuEntry : public QAbstractButton {
    Q_OBJECT

public:
    SideMenuEntry(QString glyph, QWidget *parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    QSize sizeHint() const override { return {284, 40}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString glyph_;
    bool selected_ = false;
};

// The 300-px menu of the full layout: on macOS the window's caption buttons, the move
// bar and the toggle button; the logo and product name, the navigation entry and, on
// the writing route, the page tree (UiFactories::pageTree).
class DesktopSideMenu : public QWidget {
    Q_OBJECT

public:
    static constexpr int menuWidth = 300;

    explicit DesktopSideMenu(QWidget *parent = nullptr);

    // The route the window shows: the entry is selected and the tree shown on "/writing".
    void setLocation(const QString &location);

    QString backgroundPath() const { return backgroundPath_; }
    // Whether the box is filled with the gradient (not on Windows 11 without a picture,
    // where the system's window effect shows through).
    bool hasFill() const;
    SideMenuEntry *writingEntry() const { return entry_; }
    QWidget *pageTree() const { return pageTree_; }
    // The toggle button: only on Windows and macOS.
    HoverIconButton *toggleButton() const { return toggle_; }
    // The window's caption buttons: only on macOS.
    QWidget *captionButtons() const { return captionButtons_; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void retranslate();

    QString backgroundPath_;
    QLabel *productName_;
    SideMenuEntry *entry_;
    HoverIconButton *toggle_ = nullptr;
    QWidget *captionButtons_ = nullptr;
    QVBoxLayout *content_;
    QWidget *pageTree_ = nullptr;
};
