#pragma once

#include <QObject>
#include <QPointer>

class QAbstractScrollArea;

// Makes each wheel notch of one scroll view move 100 px further than the view's own
// step, never past either end. Scrolls made by code (a jump) are left alone.
class AdjustableScrollController : public QObject {
    Q_OBJECT

public:
    explicit AdjustableScrollController(QAbstractScrollArea *view);
    ~AdjustableScrollController() override;

    QAbstractScrollArea *view() const { return view_; }
    static constexpr int extra = 100;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QAbstractScrollArea> view_;
};
