#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

class QHBoxLayout;

// The glyph a caption button draws.
enum class CaptionGlyph { minimize, maximize, restore, close };

// A row of caption buttons. Every row alive hears the tray's clicks and the window's
// maximise and un-maximise events (so its maximise button follows F11, a double click
// on a MoveBar or the system's gestures); it stops hearing them when it is deleted.
class CaptionButtonRow : public QWidget {
    Q_OBJECT
public:
    bool showMaximize() const { return showMaximize_; }
    // What the maximise button shows now (maximize or restore); none while hidden.
    CaptionGlyph maximizeGlyph() const { return maximizeGlyph_; }
    QAbstractButton *minimizeButton() const { return minimize_; }
    QAbstractButton *maximizeButton() const { return maximize_; }
    QAbstractButton *closeButton() const { return close_; }

    // The close button's action (also the tests' way in).
    void closeWindow();

protected:
    CaptionButtonRow(bool showMaximize, QWidget *parent);
    // Builds the buttons (called by the subclass constructor, once its members exist).
    void build();
    virtual QAbstractButton *makeButton(CaptionGlyph glyph) = 0;
    virtual void setButtonGlyph(QAbstractButton *button, CaptionGlyph glyph) = 0;
    virtual void layoutButtons(QHBoxLayout *layout) = 0;
    // Creates the tray icon and its menu the first time this style asks for it.
    virtual void createTray() = 0;

private:
    void followMaximized();

    bool showMaximize_;
    CaptionGlyph maximizeGlyph_ = CaptionGlyph::maximize;
    QAbstractButton *minimize_ = nullptr;
    QAbstractButton *maximize_ = nullptr;
    QAbstractButton *close_ = nullptr;
};

// A Windows caption button: at least 46 x 32, a 15 px glyph, tinted for the theme.
class WindowsCaptionButton : public QAbstractButton {
    Q_OBJECT
public:
    WindowsCaptionButton(CaptionGlyph glyph, QWidget *parent = nullptr);
    CaptionGlyph glyph() const { return glyph_; }
    void setGlyph(CaptionGlyph glyph);
    QSize sizeHint() const override { return {46, 32}; }
    QSize minimumSizeHint() const override { return {46, 32}; }
    // The background and glyph colours of the present state.
    QColor backgroundColor() const;
    QColor glyphColor() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    CaptionGlyph glyph_;
    bool hovered_ = false;
};

// Minimise, maximise or restore (when shown), close, in the Windows style.
class WindowsWindowButtons : public CaptionButtonRow {
    Q_OBJECT
public:
    explicit WindowsWindowButtons(bool showMaximize = true, QWidget *parent = nullptr);
    // Set from the first tray creation of any Windows row on, for the process.
    static bool trayCreated();
    static void resetTrayCreated(); // tests

protected:
    QAbstractButton *makeButton(CaptionGlyph glyph) override;
    void setButtonGlyph(QAbstractButton *button, CaptionGlyph glyph) override;
    void layoutButtons(QHBoxLayout *layout) override;
    void createTray() override;
};

// One round button: a 12 px circle in its colour; its 8 px black glyph shows while
// the row is hovered.
class MacOSWindowButton : public QAbstractButton {
    Q_OBJECT
public:
    MacOSWindowButton(bool isHover, QColor color, CaptionGlyph icon, QWidget *parent = nullptr);
    static MacOSWindowButton *close(bool isHover, QWidget *parent = nullptr);
    static MacOSWindowButton *minimize(bool isHover, QWidget *parent = nullptr);
    static MacOSWindowButton *maximize(bool isHover, QWidget *parent = nullptr);
    static MacOSWindowButton *unmaximize(bool isHover, QWidget *parent = nullptr);

    static QColor colorOf(CaptionGlyph icon);

    bool isHover() const { return isHover_; }
    void setHover(bool hover);
    QColor color() const { return color_; }
    CaptionGlyph icon() const { return icon_; }
    void setIcon(CaptionGlyph icon);
    QSize sizeHint() const override { return {12, 12}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool isHover_;
    QColor color_;
    CaptionGlyph icon_;
};

// Close, minimise, maximise or restore (when shown), round, each followed by 8 px.
class MacOSWindowButtons : public CaptionButtonRow {
    Q_OBJECT
public:
    explicit MacOSWindowButtons(bool showMaximize = true, QWidget *parent = nullptr);
    bool isHover() const { return hover_; }
    bool isTrayCreated() const { return trayCreated_; }

protected:
    QAbstractButton *makeButton(CaptionGlyph glyph) override;
    void setButtonGlyph(QAbstractButton *button, CaptionGlyph glyph) override;
    void layoutButtons(QHBoxLayout *layout) override;
    void createTray() override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    void setHover(bool hover);

    bool hover_ = false;
    bool trayCreated_ = false;
};
