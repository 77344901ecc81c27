#pragma once

#include <QColor>
#include <QWidget>

struct ThemeTokens;

// The rounded surface the kit's dialog bodies are drawn on (the standard frame, the
// confirm and form dialogs, the loading box): a fill read from the look at every paint,
// a corner radius, and retranslate() on every language change. A subclass sets its
// texts in retranslate() and calls it once at the end of its constructor.
class DialogSurface : public QWidget {
    Q_OBJECT

public:
    using Fill = QColor ThemeTokens::*;

    qreal cornerRadius() const { return radius_; }

protected:
    DialogSurface(qreal radius, Fill fill, QWidget *parent = nullptr);

    virtual void retranslate() {}
    void paintEvent(QPaintEvent *) override;

private:
    qreal radius_;
    Fill fill_;
};
