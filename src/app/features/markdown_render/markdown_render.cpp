#include "app/features/markdown_render/markdown_render.h"

#include "app/core/di/injector.h"
#include "app/core/theme/default_theme.h"
#include "app/core/theme/theme_application.h"
#include "app/core/theme/theme_cubit.h"
#include "app/features/markdown_render/markdown_css.h"
#include "app/features/markdown_render/markdown_html.h"
#include "app/features/markdown_render/markdown_links.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImageReader>
#include <QTextFragment>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QPointer>
#include <QTextFrame>
#include <QTextTable>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <cmath>
#include <utility>

namespace {

MarkdownStyleSheet lookStyleSheet()
{
    if (injector.isRegistered<ThemeCubit>())
        return injector.get<ThemeCubit>().state().markdownStyleSheet;
    // Before the theme holder exists (and in views shown without one): the applied look.
    const DefaultTheme theme;
    return currentTheme().isDark() ? theme.darkMarkdownStyleSheet({}) : theme.lightMarkdownStyleSheet({});
}

// The start of a long text its first screen is made from: up to the last line feed in
// its second half, else up to the bound (never between the halves of a character).
QString startOfText(const QString &markdown)
{
    qsizetype end = MarkdownRender::firstScreenSourceChars;
    const qsizetype feed = markdown.lastIndexOf(QLatin1Char('\n'), end - 1);
    if (feed >= end / 2)
        end = feed + 1;
    else if (markdown.at(end - 1).isHighSurrogate())
        --end;
    return markdown.left(end);
}

// What a web picture shows until it arrives, and for good when it cannot be had: an
// answer of nothing would make Qt try its address as a local file.
const QImage &imagePlaceholder()
{
    static const QImage placeholder = [] {
        QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(128, 128, 128, 64));
        painter.drawRoundedRect(QRectF(0, 0, 24, 24), MarkdownRender::imageCornerRadius, MarkdownRender::imageCornerRadius);
        return image;
    }();
    return placeholder;
}

}  // namespace

MarkdownRender::MarkdownRender(QString markdown, QWidget *parent, Extent extent)
    : QTextBrowser(parent), markdown_(std::move(markdown)), sheet_(lookStyleSheet()), bar_(markdownQuoteBar(sheet_)),
      extent_(extent)
{
    setObjectName(QStringLiteral("markdownRender"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; }"));
    // Links are ours to follow: the browser never navigates, opens nothing itself and
    // has no search paths to read files from.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setSearchPaths({});
    setTextInteractionFlags(Qt::TextBrowserInteraction);
    connect(this, &QTextBrowser::anchorClicked, this, [](const QUrl &url) { followMarkdownLink(url.toString(QUrl::FullyEncoded)); });
    slicer_ = new QTimer(this);
    slicer_->setSingleShot(true);
    slicer_->setInterval(0);
    connect(slicer_, &QTimer::timeout, this, &MarkdownRender::layOutSlice);

    document()->setDefaultStyleSheet(markdownCss(sheet_, currentTokens().divider));
    // A long text's first screen comes from its start alone, up to a line's end where one
    // is near: the whole is made on the worker.
    const bool startOnly = markdown_.size() > firstScreenSourceChars;
    QStringList pieces = markdown_html::renderPieces(startOnly ? startOfText(markdown_) : markdown_, firstScreenBytes);
    setHtml(pieces.value(0));
    watchLayout();
    fitHeight();
    if (startOnly || pieces.size() > 1) {
        partial_ = true;
        firstScreenHtml_ = pieces.value(0);
        if (!startOnly)
            wholeHtml_ = pieces.join(QString());
        if (extent_ == Extent::whole)
            readWholeApart();
    }
}

MarkdownRender::~MarkdownRender()
{
    if (dropped_)
        dropped_->store(true);
}

void MarkdownRender::watchLayout()
{
    document()->setDocumentMargin(0);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &MarkdownRender::fitHeight, Qt::UniqueConnection);
}

void MarkdownRender::setExtent(Extent extent)
{
    if (extent == extent_)
        return;
    extent_ = extent;
    if (!partial_)
        return;  // the first screen is the whole text
    if (extent == Extent::whole) {
        if (whole_)
            takeWhole(whole_);
        else
            readWholeApart();
        return;
    }
    stopFilling();
    if (document() != whole_)
        return;  // the first screen is still shown
    auto *first = new QTextDocument(this);
    first->setDefaultStyleSheet(document()->defaultStyleSheet());
    first->setDefaultFont(document()->defaultFont());
    first->setHtml(firstScreenHtml_);
    showDocument(first);
    fitHeight();
}

// Whatever of the whole is on its way stops: the worker's read is dropped (its HTML
// stays, to be read again), the slices end.
void MarkdownRender::stopFilling()
{
    if (dropped_) {
        dropped_->store(true);
        dropped_.reset();
    }
    if (slicing_) {
        document()->documentLayout()->removeEventFilter(this);
        slicing_ = false;
    }
    slicer_->stop();
    filling_ = false;
}

// Puts `shown` in the view in place of its document, with the pictures downloaded so
// far. A first screen made here goes; the first one made with the view belongs to the
// text control, which deletes it itself; the whole document stays.
void MarkdownRender::showDocument(QTextDocument *shown)
{
    QTextDocument *previous = document();
    const bool madeHere = previous->parent() == this && previous != whole_;
    shown->setDefaultFont(previous->defaultFont());
    shown->setDefaultTextOption(previous->defaultTextOption());
    // The view's width and margin before Qt first lays the document out: without them
    // its first step took each block at no width, as one line (0.3 s for a page of long
    // blocks, in one turn).
    shown->setDocumentMargin(0);
    shown->setPageSize(QSizeF(viewport()->width(), -1));
    shown->setParent(this);
    setDocument(shown);
    if (madeHere)
        delete previous;
    watchLayout();
    imagePlaces_.clear();
    imagePlacesMade_ = false;
    for (auto it = downloaded_.cbegin(); it != downloaded_.cend(); ++it)
        shown->addResource(QTextDocument::ImageResource, it.key(), prepared(it.value()));
}

// The worker reads the HTML into a document of its own (no layout, no pictures: those
// come on this thread), hands it to the main thread and posts it to the application
// object, which outlives the pool's threads; the view, if it is still there and still
// wants it, takes it.
void MarkdownRender::readWholeApart()
{
    filling_ = true;
    dropped_ = std::make_shared<std::atomic<bool>>(false);
    const std::shared_ptr<std::atomic<bool>> dropped = dropped_;
    const QPointer<MarkdownRender> self(this);
    QThread *mainThread = thread();
    const QString styleSheet = document()->defaultStyleSheet();
    QThreadPool::globalInstance()->start([markdown = markdown_, html = wholeHtml_, styleSheet, dropped, self,
                                          mainThread]() mutable {
        if (dropped->load())
            return;
        if (html.isEmpty())
            html = markdown_html::render(markdown);
        if (dropped->load())
            return;
        auto whole = std::make_shared<std::unique_ptr<QTextDocument>>(std::make_unique<QTextDocument>());
        (*whole)->setDefaultStyleSheet(styleSheet);
        (*whole)->setHtml(html);
        (*whole)->moveToThread(mainThread);
        QMetaObject::invokeMethod(QCoreApplication::instance(), [whole, dropped, self] {
            if (!dropped->load() && self)
                self->takeWhole(whole->release());
        }, Qt::QueuedConnection);
    });
}

void MarkdownRender::takeWhole(QTextDocument *whole)
{
    dropped_.reset();
    if (whole_ != whole) {
        whole_ = whole;
        wholeHtml_.clear();  // read: the document keeps it
    }
    filling_ = true;
    showDocument(whole);
    // Qt lays a new document out lazily, in steps that double up to 200000 characters
    // (a good part of a second each); the steps are ours instead, a few milliseconds each.
    document()->documentLayout()->installEventFilter(this);
    slicing_ = true;
    laidOut_ = 0;
    slicer_->start();
}

void MarkdownRender::layOutSlice()
{
    if (!slicing_)
        return;
    QTextDocument *doc = document();
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    const int end = doc->characterCount();
    QElapsedTimer clock;
    clock.start();
    qreal bottom = 0;
    while (laidOut_ < end && clock.elapsed() < sliceMs) {
        laidOut_ = qMin(end, laidOut_ + layoutStepCharacters);
        const QTextBlock block = doc->findBlock(laidOut_ - 1);
        bottom = layout->blockBoundingRect(block).bottom() + block.blockFormat().bottomMargin();
    }
    if (laidOut_ < end) {
        // As tall as what is laid out, never shorter than the first screen was.
        const int h = int(std::ceil(bottom)) + 2 * frameWidth();
        if (h > height())
            setFixedHeight(h);
        slicer_->start();
        return;
    }
    layout->removeEventFilter(this);
    slicing_ = false;
    filling_ = false;
    fitHeight();
    Q_EMIT completed();
}

bool MarkdownRender::eventFilter(QObject *watched, QEvent *event)
{
    // Qt's own lazy steps come on a timer of the layout: while ours run, they are dropped.
    if (slicing_ && watched == document()->documentLayout() && event->type() == QEvent::Timer)
        return true;
    return QTextBrowser::eventFilter(watched, event);
}

void MarkdownRender::paintEvent(QPaintEvent *event)
{
    if (bar_.width > 0)
        paintQuoteBars(event->rect());
    QTextBrowser::paintEvent(event);
}

// The bars of block quotes: a block indented by n levels has n bars at its left, from
// its top margin to its bottom margin, so the bars of a quote's blocks join; a table
// inside a quote has them beside it, from the block above it to the block below. Only
// blocks already laid out are asked for their place (asking for one further down would
// lay the document out up to it).
void MarkdownRender::paintQuoteBars(const QRect &area)
{
    QTextDocument *doc = document();
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    const QPointF scrolled(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const QRectF shown = QRectF(area).translated(scrolled);
    const int lastLaidOut = slicing_ ? doc->findBlock(qMax(0, laidOut_ - 1)).blockNumber() : doc->blockCount() - 1;
    // The last block that starts above the area (blocks lie in document order).
    int low = 0;
    int high = qMax(0, lastLaidOut);
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (layout->blockBoundingRect(doc->findBlockByNumber(middle)).top() <= shown.top())
            low = middle;
        else
            high = middle - 1;
    }
    QPainter painter(viewport());
    painter.translate(-scrolled);
    painter.setPen(Qt::NoPen);
    painter.setBrush(bar_.color);
    const auto drawBars = [&](qreal leftMargin, qreal top, qreal bottom) {
        const int depth = qMin(markdown_html::maxQuoteDepth, qRound(leftMargin / bar_.indent));
        for (int level = 0; level < depth && bottom > top; ++level)
            painter.drawRect(QRectF(level * bar_.indent, top, bar_.width, bottom - top));
    };
    for (QTextBlock block = doc->findBlockByNumber(qMax(0, low - 1)); block.isValid() && block.blockNumber() <= lastLaidOut;
         block = block.next()) {
        if (QTextTable *table = QTextCursor(block).currentTable()) {
            while (QTextTable *outer = qobject_cast<QTextTable *>(table->parentFrame()))
                table = outer;
            const QTextBlock before = doc->findBlock(table->firstPosition() - 1);
            const QTextBlock after = doc->findBlock(table->lastPosition() + 1);
            const qreal top = before.isValid() && before.position() < table->firstPosition() - 1
                                  ? layout->blockBoundingRect(before).bottom() + before.blockFormat().bottomMargin()
                                  : 0;
            if (top > shown.bottom())
                break;
            if (!after.isValid() || after.blockNumber() > lastLaidOut)
                break;
            const qreal bottom = layout->blockBoundingRect(after).top() - after.blockFormat().topMargin();
            drawBars(table->frameFormat().leftMargin(), top, bottom);
            block = after.previous();
            continue;
        }
        const QRectF rect = layout->blockBoundingRect(block);
        const QTextBlockFormat format = block.blockFormat();
        if (rect.top() - format.topMargin() > shown.bottom())
            break;
        drawBars(format.leftMargin(), rect.top() - format.topMargin(), rect.bottom() + format.bottomMargin());
    }
}

QSize MarkdownRender::sizeHint() const
{
    return {QTextBrowser::sizeHint().width(), height()};
}

QSize MarkdownRender::minimumSizeHint() const
{
    return {0, height()};
}

void MarkdownRender::fitHeight()
{
    if (slicing_)
        return;  // the slices set the height while they lay out
    const int h = int(std::ceil(document()->size().height())) + 2 * frameWidth();
    if (h != height())
        setFixedHeight(h);
}

void MarkdownRender::resizeEvent(QResizeEvent *event)
{
    QTextBrowser::resizeEvent(event);
    // A new width lays the document out anew, from its start.
    if (slicing_ && event->size().width() != event->oldSize().width())
        laidOut_ = 0;
    // Pictures wider than the view are drawn at its width: fit them again.
    if (!downloaded_.isEmpty() && viewport()->width() != fittedWidth_) {
        fittedWidth_ = viewport()->width();
        for (auto it = downloaded_.cbegin(); it != downloaded_.cend(); ++it)
            document()->addResource(QTextDocument::ImageResource, it.key(), prepared(it.value()));
        document()->markContentsDirty(0, document()->characterCount());
    }
    fitHeight();
}

QVariant MarkdownRender::loadResource(int type, const QUrl &name)
{
    if (type != QTextDocument::ImageResource)
        return {};
    if (name == QUrl(QString::fromLatin1(markdown_html::fallbackImage)))
        return QImage(QStringLiteral(":/assets/imgs/ginger-cat-sleep.png"));
    if (markdown_html::isWebAddress(name)) {
        if (const auto it = downloaded_.constFind(name); it != downloaded_.cend())
            return prepared(it.value());
        fetchImage(name);
    }
    // Anything else (a file, a relative path) is never read.
    return imagePlaceholder();
}

void MarkdownRender::fetchImage(const QUrl &url)
{
    if (pending_.contains(url) || settled_.contains(url) || queued_.contains(url))
        return;
    if (pending_.size() < maxFetchesAtOnce)
        startFetch(url);
    else
        queued_.append(url);
}

void MarkdownRender::startFetch(const QUrl &url)
{
    if (!network_)
        network_ = new QNetworkAccessManager(this);
    pending_.insert(url);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = network_->get(request);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > maxImageBytes || total > maxImageBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] { imageArrived(reply, url); });
}

void MarkdownRender::imageArrived(QNetworkReply *reply, const QUrl &url)
{
    reply->deleteLater();
    pending_.remove(url);
    settled_.insert(url);
    // The next one waiting takes the place of this one, whatever became of it.
    if (!queued_.isEmpty())
        startFetch(queued_.takeFirst());
    if (reply->error() != QNetworkReply::NoError)
        return;
    QBuffer data;
    data.setData(reply->readAll());
    data.open(QIODevice::ReadOnly);
    QImageReader reader(&data);
    // A larger picture is decoded at a size within the bound.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > maxImageSide || size.height() > maxImageSide))
        reader.setScaledSize(size.scaled(maxImageSide, maxImageSide, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull() || keptImageBytes_ + image.sizeInBytes() > maxKeptImageBytes)
        return;  // the placeholder stays
    keptImageBytes_ += image.sizeInBytes();
    downloaded_.insert(url, image);
    fittedWidth_ = viewport()->width();
    document()->addResource(QTextDocument::ImageResource, url, prepared(image));
    markImageDirty(url);
    fitHeight();
    Q_EMIT imageLoaded(url);
}

// Lays out again only the blocks that show the picture: the whole of a long page laid
// out again for each picture that arrives took most of a second each.
void MarkdownRender::markImageDirty(const QUrl &url)
{
    QTextDocument *doc = document();
    if (!imagePlacesMade_) {
        imagePlacesMade_ = true;
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (fragment.charFormat().isImageFormat())
                    imagePlaces_[QUrl(fragment.charFormat().toImageFormat().name())].append(fragment.position());
            }
        }
    }
    for (const int place : imagePlaces_.value(url))
        doc->markContentsDirty(place, 1);
}

QImage MarkdownRender::prepared(const QImage &image) const
{
    QImage fitted = image;
    const int width = viewport()->width();
    if (width > 0 && fitted.width() > width)
        fitted = fitted.scaledToWidth(width, Qt::SmoothTransformation);
    QImage rounded(fitted.size(), QImage::Format_ARGB32_Premultiplied);
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(fitted.size())), imageCornerRadius, imageCornerRadius);
    painter.setClipPath(clip);
    painter.drawImage(0, 0, fitted);
    return rounded;
}
