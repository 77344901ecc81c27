#pragma once

#include "domain/core/enums.h"
#include "domain/entities/page_version.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QScrollArea;
class HoverIconButton;
class LoadingIndicator;
class MarkdownRender;
class SnackButton;
class WritingBloc;

// One saved version: its time, its title and its text rendered, on a rounded card
// whose content scrolls. A card beside the middle one shows only the start of its text.
class ContentVersionCard : public QWidget {
    Q_OBJECT

public:
    ContentVersionCard(const PageVersion &version, const QString &fontFamily, bool middle, QWidget *parent = nullptr);

    // In the middle the card shows its whole text; beside it, the start, scrolled to its top.
    void setMiddle(bool middle);
    MarkdownRender *render() const { return render_; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QScrollArea *scroll_;
    MarkdownRender *render_;
};

// The saved versions of the open page, one card at a time (newest first), and the
// restore of the one shown into the page. The list is read when the dialog opens.
class ContentSnapshotDialog : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int barLift READ barLift WRITE setBarLift)
    Q_PROPERTY(qreal pageShift READ pageShift WRITE setPageShift)

public:
    ContentSnapshotDialog(QString contentId, ContentSnapshotType type, QWidget *parent = nullptr);

    const QString &contentId() const { return contentId_; }
    ContentSnapshotType type() const { return type_; }
    bool isLoading() const { return loading_; }
    const QList<PageVersion> &versions() const { return versions_; }
    int currentIndex() const { return currentIndex_; }
    // The shown position as the indicator reads it ("2 / 3"); empty without versions.
    QString indicatorText() const;
    // Pages by `step` cards (wrapping around at both ends).
    void page(int step);
    // Asks to restore the card shown; without versions says there is nothing to restore.
    void restore();

    static constexpr int cardWidth = 740;
    static constexpr qreal viewportFraction = 0.85;
    QSize sizeHint() const override;

    int barLift() const { return barLift_; }
    void setBarLift(int lift);
    qreal pageShift() const { return shift_; }
    void setPageShift(qreal shift);

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    QCoro::Task<void> load();
    void showVersions(QList<PageVersion> versions);
    void restoreShown();
    void rebuildCards();
    void layoutPager();
    void layoutBar();
    void retranslate();
    QRect pagerRect() const;

    QString contentId_;
    ContentSnapshotType type_;
    WritingBloc *writing_;  // a start-up singleton: outlives every dialog
    QList<PageVersion> versions_;
    int currentIndex_ = 0;
    bool loading_ = true;
    bool paging_ = false;
    qreal shift_ = 0;  // -1..1 of one card step while a page change animates
    int barLift_ = 100;

    LoadingIndicator *spinner_;
    QWidget *empty_ = nullptr;
    QLabel *emptyText_ = nullptr;
    QWidget *pager_ = nullptr;
    // Previous, shown, next: each with its place ("pagerOffset") and its version's index
    // ("versionIndex") as properties.
    QList<QPointer<ContentVersionCard>> cards_;
    HoverIconButton *back_ = nullptr;
    HoverIconButton *forward_ = nullptr;
    QLabel *indicator_ = nullptr;
    QWidget *bar_;
    SnackButton *close_;
    SnackButton *restore_;
};
