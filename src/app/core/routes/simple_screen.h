#pragma once

#include <QWidget>

class QLabel;

// What a route shows while its screen is not provided: the product title and the
// route's name, on the theme's background.
class SimpleScreen : public QWidget {
    Q_OBJECT
public:
    SimpleScreen(QString path, QWidget *parent = nullptr);

    QString path() const { return path_; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QString path_;
    QLabel *title_;
    QLabel *route_;
};
