#include "app/features/markdown_render/markdown_render.h"

#include "app/core/di/injector.h"
#include "app/core/theme/default_theme.h"
#include "app/core/theme/theme_application.h"
#include "app/core/theme/theme_cubit.h"
#include "app/features/markdown_render/markdown_css.h"
#include "app/features/markdown_render/markdown_html.h"
#include "app/features/markdown_render/markdown_links.h"

#include <QAbstractTextDocumentLayout>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>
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

}  // namespace

MarkdownRender::MarkdownRender(QString markdown, QWidget *parent)
    : QTextBrowser(parent), markdown_(std::move(markdown)), sheet_(lookStyleSheet()), bar_(markdownQuoteBar(sheet_))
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

    document()->setDocumentMargin(0);
    document()->setDefaultStyleSheet(markdownCss(sheet_, currentTokens().divider));
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &MarkdownRender::fitHeight);
    pieces_ = markdown_html::renderPieces(markdown_, pieceBytes);
    QString first;
    while (nextPiece_ < pieces_.size() && first.size() < firstScreenBytes)
        first += std::exchange(pieces_[nextPiece_++], QString());
    setHtml(first);
    fitHeight();
    if (!isComplete())
        QTimer::singleShot(0, this, &MarkdownRender::fillSlice);
}

void MarkdownRender::appendPiece(const QString &html)
{
    // A fragment inserted at the end merges its first block into the last one, losing
    // that block's format. So the piece follows a block of its own, and what is copied
    // starts at the end of that block: the line break carries the first real block's
    // format. The pictures of the piece load through this view.
    QTextDocument piece(this);
    piece.setDefaultStyleSheet(document()->defaultStyleSheet());
    piece.setHtml(QStringLiteral("<p>.</p>") + html);
    QTextCursor source(&piece);
    source.setPosition(1);
    source.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertFragment(source.selection());
}

void MarkdownRender::fillSlice()
{
    QElapsedTimer clock;
    clock.start();
    while (!isComplete()) {
        appendPiece(std::exchange(pieces_[nextPiece_++], QString()));
        fitHeight();  // lays the piece out now, inside this slice
        if (clock.elapsed() >= sliceMs)
            break;
    }
    if (!isComplete()) {
        QTimer::singleShot(0, this, &MarkdownRender::fillSlice);
        return;
    }
    pieces_.clear();
    nextPiece_ = 0;
    Q_EMIT completed();
}

void MarkdownRender::paintEvent(QPaintEvent *event)
{
    if (bar_.width > 0)
        paintQuoteBars(event->rect());
    QTextBrowser::paintEvent(event);
}

// The bars of block quotes: a block indented by n levels has n bars at its left, from
// its top margin to its bottom margin, so the bars of a quote's blocks join; a table
// inside a quote has them beside its frame.
void MarkdownRender::paintQuoteBars(const QRect &area)
{
    QTextDocument *doc = document();
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    const QPointF scrolled(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const QRectF shown = QRectF(area).translated(scrolled);
    // The last block that starts above the area (blocks lie in document order).
    int low = 0;
    int high = doc->blockCount() - 1;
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
        for (int level = 0; level < depth; ++level)
            painter.drawRect(QRectF(level * bar_.indent, top, bar_.width, bottom - top));
    };
    for (QTextBlock block = doc->findBlockByNumber(qMax(0, low - 1)); block.isValid(); block = block.next()) {
        if (QTextTable *table = QTextCursor(block).currentTable()) {
            while (QTextTable *outer = qobject_cast<QTextTable *>(table->parentFrame()))
                table = outer;
            const QRectF frame = layout->frameBoundingRect(table);
            if (frame.top() > shown.bottom())
                break;
            const QTextFrameFormat format = table->frameFormat();
            drawBars(format.leftMargin(), frame.top() - format.topMargin(), frame.bottom() + format.bottomMargin());
            block = doc->findBlock(table->lastPosition());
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
    const int h = int(std::ceil(document()->size().height())) + 2 * frameWidth();
    if (h != height())
        setFixedHeight(h);
}

void MarkdownRender::resizeEvent(QResizeEvent *event)
{
    QTextBrowser::resizeEvent(event);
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
    return {};
}

void MarkdownRender::fetchImage(const QUrl &url)
{
    if (pending_.contains(url))
        return;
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
    if (reply->error() != QNetworkReply::NoError)
        return;
    QImage image = QImage::fromData(reply->readAll());
    if (image.isNull())
        return;
    downloaded_.insert(url, image);
    fittedWidth_ = viewport()->width();
    document()->addResource(QTextDocument::ImageResource, url, prepared(image));
    document()->markContentsDirty(0, document()->characterCount());
    fitHeight();
    Q_EMIT imageLoaded(url);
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
