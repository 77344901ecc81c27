#pragma once

#include <QWidget>

class CircularSpinner;

// A white 16 px spinner inside a mint circle, 6 px between spinner and edge.
class LoadingIndicator : public QWidget {
    Q_OBJECT

public:
    explicit LoadingIndicator(QWidget *parent = nullptr);
    CircularSpinner *spinner() const { return spinner_; }
    QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    CircularSpinner *spinner_;
};
