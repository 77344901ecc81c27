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
#include <QPainterPath>
#include <QScrollBar>

#include <cmath>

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
    : QTextBrowser(parent), markdown_(std::move(markdown)), sheet_(lookStyleSheet())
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
    connect(this, &QTextBrowser::anchorClicked, this, [](const QUrl &url) { followMarkdownLink(url.toString()); });

    document()->setDocumentMargin(0);
    document()->setDefaultStyleSheet(markdownCss(sheet_, currentTokens().divider));
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &MarkdownRender::fitHeight);
    setHtml(markdown_html::render(markdown_));
    fitHeight();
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
