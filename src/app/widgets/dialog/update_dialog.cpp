/*
 * Announces a new version with its release notes and offers to dismiss that version, close the
 * dialog or open the download address. The constructor builds the layout with empty button texts;
 * retranslate then fills in the labels and calls renderNotes, which creates the notes view through
 * the function the caller supplied. Dismissing and closing both end the dialog, but only
 * dismissing reports the version to the caller, while downloading leaves the dialog open.
 */
#include "app/widgets/dialog/update_dialog.h"

#include "app/core/platform/platform_layers.h"
#include "app/core/platform/url_launcher.h"
#include "app/core/theme/theme_application.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/loading_text_button.h"
#include "app/widgets/button/styled_elevated_button.h"
#include "app/widgets/overlay/open_link.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "app/widgets/scroll/adjustable_scroll_controller.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr int pictureWidth = 100;
// Used for the body's side margins and again in renderNotes for the width the notes are measured
// at, so the two stay in step.
constexpr int bodyInsetX = 32;
}  // namespace

UpdateDialog::UpdateDialog(QString version, QString content, QString windowsDownloadUrl,
                           std::function<void(QString)> onDismissVersion, NotesView makeNotes, QWidget *parent)
    : DialogSurface(20, &ThemeTokens::dialogBackground, parent), version_(std::move(version)),
      content_(std::move(content)), windowsDownloadUrl_(std::move(windowsDownloadUrl)),
      onDismissVersion_(std::move(onDismissVersion)), makeNotes_(std::move(makeNotes)), heading_(new QLabel),
      versionLabel_(new QLabel), notesArea_(new QScrollArea)
{
    setObjectName(QStringLiteral("updateDialog"));
    setFixedWidth(dialogWidth);

    auto *picture = new QLabel;
    picture->setObjectName(QStringLiteral("updatePicture"));
    const QPixmap cat(QStringLiteral(":/assets/imgs/ginger-cat-updated.png"));
    // Without the picture the label stays blank but keeps its width.
    if (!cat.isNull()) {
        const qreal ratio = devicePixelRatioF();
        // Scaled in device pixels to stay sharp: at a ratio of 2 the pixmap is 200 pixels wide,
        // and setting the ratio on it brings it back to 100 logical pixels.
        QPixmap scaled = cat.scaledToWidth(int(pictureWidth * ratio), Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(ratio);
        picture->setPixmap(scaled);
    }
    picture->setFixedWidth(pictureWidth);
    picture->setScaledContents(false);
    picture->setAlignment(Qt::AlignCenter);

    heading_->setObjectName(QStringLiteral("updateHeading"));
    QFont bold = defaultFont(16);
    bold.setWeight(QFont::Bold);
    heading_->setFont(bold);
    versionLabel_->setObjectName(QStringLiteral("updateVersion"));
    // QLabel would otherwise detect markup in the version string and render it as rich text.
    versionLabel_->setTextFormat(Qt::PlainText);  // from the server
    versionLabel_->setText(QStringLiteral("V") + version_);

    notesArea_->setObjectName(QStringLiteral("updateNotesArea"));
    notesArea_->setFrameShape(QFrame::NoFrame);
    // Lets the body widget follow the area's width, so the notes wrap instead of running out at
    // the side.
    notesArea_->setWidgetResizable(true);
    notesArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    notesArea_->viewport()->setAutoFillBackground(false);
    // The dialog's surface shows through (the look would fill the area).
    notesArea_->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    new AdjustableScrollController(notesArea_);

    const ThemeTokens &t = currentTokens();
    dismiss_ = LoadingTextButton::withText(
        [this] {
            // The callback is optional, and calling an empty std::function would throw. It runs
            // before the dialog is dismissed, while version_ is still there to be read.
            if (onDismissVersion_)
                onDismissVersion_(version_);
            StyledDialog::dismissContaining(this);
        },
        QString(), 14, t.neutralGrey);
    dismiss_->setObjectName(QStringLiteral("dismissUpdateButton"));
    close_ = LoadingTextButton::withText([this] { StyledDialog::dismissContaining(this); }, QString(), 14,
                                         t.neutralGrey);
    close_->setObjectName(QStringLiteral("closeUpdateButton"));
    download_ = new StyledElevatedButton([this] { download(); }, QString());
    download_->setObjectName(QStringLiteral("downloadUpdateButton"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 16, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(picture, 0, Qt::AlignHCenter);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(bodyInsetX, 16, bodyInsetX, 16);
    body->setSpacing(12);
    auto *headingRow = new QHBoxLayout;
    headingRow->addWidget(heading_);
    headingRow->addStretch(1);
    headingRow->addWidget(versionLabel_);
    body->addLayout(headingRow);
    body->addWidget(notesArea_);
    layout->addLayout(body);

    auto *divider = new QWidget;
    divider->setObjectName(QStringLiteral("updateDivider"));
    divider->setFixedHeight(1);
    // HexArgb keeps the alpha part of the colour, which the plain name would drop.
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(t.divider.name(QColor::HexArgb)));
    layout->addWidget(divider);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(18, 12, 18, 12);
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(dismiss_);
    buttons->addWidget(close_);
    buttons->addWidget(download_);
    layout->addLayout(buttons);
    // Comes last because it uses the labels, the three buttons and the notes area created above.
    retranslate();
}

QAbstractButton *UpdateDialog::dismissButton() const { return dismiss_; }
QAbstractButton *UpdateDialog::closeButton() const { return close_; }
QAbstractButton *UpdateDialog::downloadButton() const { return download_; }

void UpdateDialog::retranslate()
{
    const VeluLocalizations l10n;
    heading_->setText(l10n.newVersion());
    dismiss_->label()->setText(l10n.dismissUpdate());
    close_->label()->setText(l10n.close());
    download_->setLabel(l10n.download());
    // The texts of these two buttons were set directly on their inner labels, so the layout is
    // told here that their size hints may have changed.
    dismiss_->updateGeometry();
    close_->updateGeometry();
    renderNotes();
}

void UpdateDialog::renderNotes()
{
    const QString markdown = content_.isEmpty() ? VeluLocalizations().confirmUpdate() : content_;
    if (notes_ && !content_.isEmpty())
        return;  // the notes do not change with the language
    // Deleting the view also takes it out of its old body widget, so that widget does not delete
    // it a second time. On the first run there is nothing to delete.
    delete notes_;
    // The factory may be empty or return null; the function then ends without setting a height for
    // the area.
    notes_ = makeNotes_ ? makeNotes_(markdown) : nullptr;
    if (!notes_)
        return;
    notes_->setObjectName(QStringLiteral("updateNotes"));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(notes_);
    column->addStretch(1);
    // The scroll area takes ownership of the new body and deletes the previous one.
    notesArea_->setWidget(body);
    // The area grows with the notes from 200 up to 300 px, then scrolls.
    QTextDocument *document = notes_->document();
    // The dialog may not be laid out yet, so the text width is worked out from the fixed dialog
    // width, less the insets and the view's frame. The document's height is only meaningful once
    // this width is set.
    document->setTextWidth(dialogWidth - 2 * bodyInsetX - 2 * notes_->frameWidth());
    const int needed = int(std::ceil(document->size().height())) + 2 * notes_->frameWidth();
    // With a frame of 1 px, a document 250.4 px high needs 251 + 2 = 253 px and gets just that;
    // one needing 120 px still gets 200, and one needing 900 gets 300 and scrolls.
    notesArea_->setFixedHeight(std::clamp(needed, notesMinHeight, notesMaxHeight));
}

// An empty or malformed address makes the button do nothing, without a message.
void UpdateDialog::download()
{
    const QUrl url(windowsDownloadUrl_);
    // Only an address the launcher accepts (http, https) is handed on; the dialog stays.
    if (!url.isValid() || !UrlLauncher::isAllowed(url))
        return;
    openLink(url);
}

// The width is fixed, so only the height comes from the layout, which includes the height
// renderNotes gave the notes area.
QSize UpdateDialog::sizeHint() const
{
    return {dialogWidth, layout()->sizeHint().height()};
}
