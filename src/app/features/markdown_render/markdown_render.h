#pragma once

#include "app/core/theme/markdown_style_sheet.h"
#include "app/features/markdown_render/markdown_css.h"

#include <QHash>
#include <QImage>
#include <QSet>
#include <QTextBrowser>
#include <QUrl>

#include <atomic>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// Markdown text rendered (markdown_html::render) in the look's markdown style sheet,
// taken once when the view is made. The view is as tall as its content and does not
// scroll by itself: callers put it in a scrolling area. The text can be selected and
// copied. Pictures load only from http and https addresses; nothing is read from a
// local file or a relative address. Link clicks follow markdownLinkAction, with the
// address as the HTML carries it.
// A long text shows its first screen's worth at once, made from a bounded start of the
// text (cmark-gfm takes seconds on some texts, growing faster than their length); the
// whole text is made into HTML and its document read from the HTML on a worker thread
// (Qt's HTML reader takes about 0.6 s of CPU for a 1 MB page, and inserting the page
// piece by piece on this thread took Qt about 2.5 s more), takes the first one's place
// when it is ready and is laid out here in slices of a few milliseconds (bench/preview),
// so keys and a close are answered meanwhile. A view whose start alone is seen can show
// only its first screen (Extent::firstScreen), and the whole later.
// Web pictures are fetched a few at a time, show a placeholder until they arrive (or
// for good, when they cannot be had), and are kept decoded within a bound.
// The bars of block quotes are drawn beside their indented blocks.
class MarkdownRender : public QTextBrowser {
    Q_OBJECT

public:
    // How much of a long text the view shows: all of it, or its first screen alone (then
    // nothing is read on the worker or laid out in slices).
    enum class Extent { whole, firstScreen };

    explicit MarkdownRender(QString markdown, QWidget *parent = nullptr, Extent extent = Extent::whole);
    ~MarkdownRender() override;

    Extent extent() const { return extent_; }
    // Shows the whole text, read and laid out as when the view is made (a whole document
    // read once is kept for the next time), or its first screen again.
    void setExtent(Extent extent);

    const QString &markdown() const { return markdown_; }
    const MarkdownStyleSheet &styleSheetUsed() const { return sheet_; }
    // Web pictures being downloaded now or waiting their turn.
    int pendingImageCount() const { return int(pending_.size() + queued_.size()); }
    // Web pictures being downloaded now.
    int fetchingImageCount() const { return int(pending_.size()); }
    // The bytes of the pictures kept decoded.
    qsizetype keptImageBytes() const { return keptImageBytes_; }
    // Whether the whole text is in the view (a long one comes in a moment later; shown to
    // its first screen, it is not).
    bool isComplete() const { return !filling_ && (!partial_ || extent_ == Extent::whole); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The largest picture download accepted, and the rounding of web pictures.
    static constexpr qint64 maxImageBytes = 20 * 1024 * 1024;
    static constexpr int imageCornerRadius = 5;
    // Web pictures downloaded at once (the rest wait their turn); the largest picture
    // kept (a larger one is scaled down as it is decoded), and the bytes of all the
    // pictures kept decoded (those past it keep their placeholder).
    static constexpr int maxFetchesAtOnce = 4;
    static constexpr int maxImageSide = 2048;
    static constexpr qsizetype maxKeptImageBytes = 96 * 1024 * 1024;
    // The start of a long text parsed on this thread for its first screen, in characters.
    static constexpr qsizetype firstScreenSourceChars = 16 * 1024;
    // The HTML shown at once when the view is made; a text whose HTML is longer comes
    // whole from the worker.
    static constexpr qsizetype firstScreenBytes = 12 * 1024;
    // The whole text's document is laid out in slices of about this many milliseconds,
    // this many characters at a time.
    static constexpr int sliceMs = 8;
    static constexpr int layoutStepCharacters = 2000;

Q_SIGNALS:
    // A web picture arrived and is drawn (tests wait for it).
    void imageLoaded(const QUrl &url);
    // The whole of a long text is in.
    void completed();

protected:
    QVariant loadResource(int type, const QUrl &name) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void readWholeApart();
    void takeWhole(QTextDocument *whole);
    void stopFilling();
    void showDocument(QTextDocument *shown);
    void watchLayout();
    void layOutSlice();
    void paintQuoteBars(const QRect &area);
    void fitHeight();
    void fetchImage(const QUrl &url);
    void startFetch(const QUrl &url);
    void imageArrived(QNetworkReply *reply, const QUrl &url);
    void markImageDirty(const QUrl &url);
    QImage prepared(const QImage &image) const;

    QString markdown_;
    MarkdownStyleSheet sheet_;
    MarkdownQuoteBar bar_;
    Extent extent_;
    // Of a text longer than its first screen: the first screen's HTML, the whole HTML
    // until its document is read, and that document once read.
    bool partial_ = false;  // the first screen is not the whole text
    QString firstScreenHtml_;
    QString wholeHtml_;  // empty: made on the worker
    QTextDocument *whole_ = nullptr;
    QTimer *slicer_ = nullptr;
    bool filling_ = false;  // the whole text is on its way or being laid out
    bool slicing_ = false;  // the whole text is being laid out in slices
    int laidOut_ = 0;  // characters of the whole document laid out by the slices
    std::shared_ptr<std::atomic<bool>> dropped_;  // the worker's read is no longer wanted
    QNetworkAccessManager *network_ = nullptr;
    QSet<QUrl> pending_;  // being downloaded
    QList<QUrl> queued_;  // waiting their turn, in the order asked
    QSet<QUrl> settled_;  // downloaded, failed or not kept: never fetched again
    QHash<QUrl, QImage> downloaded_;  // as received, before fitting to the width
    qsizetype keptImageBytes_ = 0;
    // Where each picture stands in the document shown (made at the first arrival).
    QHash<QUrl, QList<int>> imagePlaces_;
    bool imagePlacesMade_ = false;
    int fittedWidth_ = 0;
};
