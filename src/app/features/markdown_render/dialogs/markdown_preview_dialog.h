#pragma once

#include "app/widgets/overlay/dialog_surface.h"

class QLabel;
class QScrollArea;
class MarkdownRender;

// The open page's title and its text rendered as markdown, on a 600 px sheet as tall
// as the window allows. It has no buttons: the mask and Escape close it. Page Up and
// Page Down page through it, Home and End (with Ctrl too) go to its start and its end,
// whether the sheet or the text holds the focus.
class MarkdownPreviewDialog : public DialogSurface {
    Q_OBJECT

public:
    MarkdownPreviewDialog(QString title, QString content, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return title_; }
    MarkdownRender *render() const { return render_; }
    QScrollArea *scrollArea() const { return scroll_; }

    static constexpr int sheetWidth = 600;
    static constexpr int padding = 24;
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *title_;
    MarkdownRender *render_;
    QScrollArea *scroll_;
};
