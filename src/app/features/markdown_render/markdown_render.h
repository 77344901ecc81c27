#pragma once

#include "app/core/theme/markdown_style_sheet.h"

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
// local file or a relative address. Link clicks follow markdownLinkAction.
class MarkdownRender : public QTextBrowser {
    Q_OBJECT

public:
    explicit MarkdownRender(QString markdown, QWidget *parent = nullptr);

    const QString &markdown() const { return markdown_; }
    const MarkdownStyleSheet &styleSheetUsed() const { return sheet_; }
    // Web pictures being downloaded now.
    int pendingImageCount() const { return int(pending_.size()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The largest picture download accepted, and the rounding of web pictures.
    static constexpr qint64 maxImageBytes = 20 * 1024 * 1024;
    static constexpr int imageCornerRadius = 5;

Q_SIGNALS:
    // A web picture arrived and is drawn (tests wait for it).
    void imageLoaded(const QUrl &url);

protected:
    QVariant loadResource(int type, const QUrl &name) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitHeight();
    void fetchImage(const QUrl &url);
    void imageArrived(QNetworkReply *reply, const QUrl &url);
    QImage prepared(const QImage &image) const;

    QString markdown_;
    MarkdownStyleSheet sheet_;
    QNetworkAccessManager *network_ = nullptr;
    QSet<QUrl> pending_;
    QHash<QUrl, QImage> downloaded_;  // as received, before fitting to the width
    int fittedWidth_ = 0;
};
