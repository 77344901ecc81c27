/*
 * Shows a spinner box whose text falls back to a localized default, and connects callers to the
 * installed host's loading overlay in two ways: plain show and dismiss calls, or a LoadingScope
 * that holds an id from the host and gives it back when released or destroyed.
 */
#include "app/widgets/overlay/styled_loading.h"

#include "app/core/theme/theme_application.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/overlay/overlay_host.h"
#include "app/widgets/placeholder/circular_spinner.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

StyledLoading::StyledLoading(QString message, QWidget *parent)
    : DialogSurface(20, &ThemeTokens::loadingBox, parent), message_(std::move(message)),
      spinner_(new CircularSpinner(36, 3, currentTokens().loadingForeground, this)), label_(new QLabel(this))
{
    setObjectName(QStringLiteral("styledLoading"));
    label_->setObjectName(QStringLiteral("loadingMessage"));
    label_->setTextFormat(Qt::PlainText);
    label_->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 24);
    layout->setSpacing(20);
    layout->addWidget(spinner_, 0, Qt::AlignHCenter);
    layout->addWidget(label_, 0, Qt::AlignHCenter);
    applyColors();
    retranslate();
}

void StyledLoading::setMessage(QString message)
{
    message_ = std::move(message);
    retranslate();
}

QString StyledLoading::shownText() const
{
    return message_.isEmpty() ? VeluLocalizations().loadingText() : message_;
}

// message_ keeps the raw text, so an empty message picks up the default afresh on each call; the
// box is then resized to fit the label.
void StyledLoading::retranslate()
{
    label_->setText(shownText());
    adjustSize();
}

void StyledLoading::applyColors()
{
    const ThemeTokens &t = currentTokens();
    spinner_->setColor(t.loadingForeground);
    QPalette pal = label_->palette();
    pal.setColor(QPalette::WindowText, t.loadingForeground);
    label_->setPalette(pal);
}

void StyledLoading::changeEvent(QEvent *event)
{
    // applyColors sets the palette of label_ alone, so the change event it causes goes to the
    // label and does not re-enter here.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) applyColors();
    DialogSurface::changeEvent(event);
}

void StyledLoading::show(const QString &msg)
{
    if (OverlayHost *host = OverlayHost::installed()) host->showLoading(msg);
}

void StyledLoading::dismiss()
{
    if (OverlayHost *host = OverlayHost::installed()) host->dismissLoading();
}

LoadingScope::LoadingScope(const QString &msg)
{
    if (OverlayHost *host = OverlayHost::installed()) {
        host_ = host;
        scope_ = host->acquireLoading(msg);
    }
}

LoadingScope::~LoadingScope()
{
    release();
}

void LoadingScope::release()
{
    // Emptying host_ first makes a second release, or the destructor after an early one, find
    // nothing to do. The QPointer is also null when the host was destroyed before the scope.
    QPointer<OverlayHost> host = std::exchange(host_, nullptr);
    if (host) host->releaseLoading(scope_);
}
