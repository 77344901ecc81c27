#pragma once

#include <QWidget>

// A dialog heading: the small title style at weight 700 over a mint highlighter band
// that covers the lowest 26 % of the text.
class DialogTitle : public QWidget {
    Q_OBJECT

public:
    explicit DialogTitle(QString title, QWidget *parent = nullptr);

    void setTitle(QString title);
    QString title() const { return title_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    void changeEvent(QEvent *) override;

private:
    QFont titleFont() const;
    QString title_;
};
