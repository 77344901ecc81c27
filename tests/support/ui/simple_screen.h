#pragma once

#include <QWidget>

class HoverIconButton;
class QLabel;

// A stand-in screen for the tests of the routes and the shell, which leave the real
// screens out: the product title and the route's name, on the theme's background,
// under the window's title bar. On the writing route the bar's caption buttons close
// the window; on any other route its close button goes back to "/writing" instead.
class SimpleScreen : public QWidget {
    Q_OBJECT
public:
    SimpleScreen(QString path, QWidget *parent = nullptr);

    QString path() const { return path_; }
    // Null on the writing route.
    HoverIconButton *backButton() const { return back_; }

private:
    void retranslate();

    QString path_;
    QLabel *title_;
    QLabel *route_;
    HoverIconButton *back_ = nullptr;
};
