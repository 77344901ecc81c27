#pragma once

#include "app/core/theme/markdown_style_sheet.h"
#include "app/features/markdown_render/markdown_css.h"

#include <QHash>
#include <QImage>
#include <QSet>
#include <QTextBrowser>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// Markdown text rendered (markdown_html::render) in the look's markdown style sheet,
// taken once when the view is made. The view is as tall as its content and does not
// scroll by itself: callers put it in a scrolling area. The text can be selected and
// copied. Pictures load only from http and https addresses; nothing is read from a
// local file or a relative address. Link clicks follow markdownLinkAction, with the
// address as the HTML carries it.
// A long text fills in: the first screen's worth at once, the rest in slices of a few
// milliseconds each on later turns of the event loop, so keys and a close are answered
// meanwhile. The bars of block quotes are drawn beside their indented blocks.
class MarkdownRender : public QTextBrowser {
    Q_OBJECT

public:
    explicit MarkdownRender(QString markdown, QWidget *parent = nullptr);

    const QString &markdown() const { return markdown_; }
    const MarkdownStyleSheet &styleSheetUsed() const { return sheet_; }
    // Web pictures being downloaded now.
    int pendingImageCount() const { return int(pending_.size()); }
    // Whether the whole text is in the view (a long one fills in over a few turns).
    bool isComplete() const { return nextPiece_ >= pieces_.size(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The largest picture download accepted, and the rounding of web pictures.
    static constexpr qint64 maxImageBytes = 20 * 1024 * 1024;
    static constexpr int imageCornerRadius = 5;
    // The HTML taken at once when the view is made, the size of the pieces after it, and
    // the time one slice of filling in may take.
    static constexpr qsizetype firstScreenBytes = 24 * 1024;
    static constexpr qsizetype pieceBytes = 4 * 1024;
    static constexpr int sliceMs = 8;

Q_SIGNALS:
    // A web picture arrived and is drawn (tests wait for it).
    void imageLoaded(const QUrl &url);
    // The last piece of a long text is in.
    void completed();

protected:
    QVariant loadResource(int type, const QUrl &name) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void appendPiece(const QString &html);
    void fillSlice();
    void paintQuoteBars(const QRect &area);
    void fitHeight();
    void fetchImage(const QUrl &url);
    void imageArrived(QNetworkReply *reply, const QUrl &url);
    QImage prepared(const QImage &image) const;

    QString markdown_;
    MarkdownStyleSheet sheet_;
    MarkdownQuoteBar bar_;
    QStringList pieces_;
    qsizetype nextPiece_ = 0;
    QNetworkAccessManager *network_ = nullptr;
    QSet<QUrl> pending_;
    QHash<QUrl, QImage> downloaded_;  // as received, before fitting to the width
    int fittedWidth_ = 0;
};
