#pragma once

#include "app/core/platform/platform_os.h"
#include "app/widgets/overlay/dialog_surface.h"

#include <QList>
#include <QString>
#include <Qt>

class HoverIconButton;
class QTableWidget;

// One listed shortcut: the trigger key, its modifiers and what it does.
class KeyAction {
public:
    KeyAction(Qt::Key key, QString description, bool alt = false, bool control = false, bool isMetaPressed = false);

    Qt::Key key() const { return key_; }
    bool alt() const { return alt_; }
    bool control() const { return control_; }
    bool meta() const { return meta_; }
    bool shift() const { return shift_; }
    const QString &description() const { return description_; }

    // The text of the key cap ("L", "Escape", "F1", arrows as arrows).
    QString label() const;
    // The text of the modifier cap on `os` ("Ctrl+Alt", "⌘⌥"); empty without modifiers.
    QString modifierLabel(PlatformOs::Kind os) const;

private:
    Qt::Key key_;
    QString description_;
    bool alt_;
    bool control_;
    bool meta_;
    bool shift_ = false;
};

// The shortcuts the application binds on `os`, in the order the sheet lists them, with
// their descriptions in the current language. The command modifier is the one the
// bindings use there (Control on Windows and Linux, Command on macOS); F11 is listed
// only where it maximises the window.
QList<KeyAction> applicationKeyActions(PlatformOs::Kind os);

// A cap of the sheet: a rounded box with a 1-px border in the text colour, filled with
// that colour (solid: modifiers) or with the sheet's background (outlined: keys).
class KeyCap : public QWidget {
    Q_OBJECT

public:
    KeyCap(QString text, bool solid, QWidget *parent = nullptr);
    const QString &text() const { return text_; }
    bool isSolid() const { return solid_; }
    QSize sizeHint() const override { return sizeFor(text_); }
    QSize minimumSizeHint() const override { return sizeHint(); }
    static QSize sizeFor(const QString &text);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString text_;
    bool solid_;
};

// A one-line text cut with an ellipsis at the width it is given.
class ElidedText : public QWidget {
    Q_OBJECT

public:
    explicit ElidedText(QString text, QWidget *parent = nullptr);
    void setText(QString text);
    const QString &text() const { return text_; }
    // What is drawn at the present width.
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString text_;
};

// The sheet listing the application's keyboard shortcuts, `columnCount` per table row,
// each as its caps (modifiers, then the key) followed by what it does. It binds nothing.
class KeymapDialog : public DialogSurface {
    Q_OBJECT

public:
    explicit KeymapDialog(int columnCount = 2, QWidget *parent = nullptr);

    int columnCount() const { return columnCount_; }
    // Shortcuts per table row as shown: fewer than columnCount when the sheet is too
    // narrow for their descriptions.
    int shownColumns() const { return shownColumns_; }

    // How shortcuts are laid out in a table `width` wide: per row, and the margin right
    // of each description.
    struct Arrangement {
        int columns = 1;
        int descriptionRight = 0;
    };
    static Arrangement arrange(const QList<KeyAction> &actions, PlatformOs::Kind os, int width, int preferredColumns);
    QTableWidget *table() const { return table_; }
    const QList<KeyAction> &actions() const { return actions_; }
    HoverIconButton *closeButton() const { return close_; }

    // The colours of the sheet: its text (caps and descriptions) and its background.
    static QColor textColor();
    static QColor backgroundColor();
    static QFont textFont();

    QSize sizeHint() const override { return size_; }

protected:
    void retranslate() override;

private:
    void fillTable();

    int columnCount_;
    int shownColumns_ = 1;
    QSize size_;
    QList<KeyAction> actions_;
    QTableWidget *table_;
    HoverIconButton *close_;
};
