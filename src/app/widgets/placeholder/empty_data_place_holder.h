#pragma once

#include <QWidget>

class QLabel;

// Centred in its space: our empty-data picture at width 250 and, below it, the
// `emptyData` message; the whole fades in.
class EmptyDataPlaceHolder : public QWidget {
    Q_OBJECT

public:
    explicit EmptyDataPlaceHolder(QWidget *parent = nullptr);

    QLabel *picture() const { return picture_; }
    QLabel *message() const { return message_; }
    static QString pictureAsset();

protected:
    void changeEvent(QEvent *) override;
    void showEvent(QShowEvent *) override;

private:
    void retranslate();
    void applyColors();
    QLabel *picture_;
    QLabel *message_;
    bool faded_ = false;
};
