/*
 * Shows the fonts as painted rows and carries out what a tap or a long press on one asks for.
 * rebuild() clears the rows and starts initList(), which checks the files, waits briefly and hands
 * over to showRows(); that connects each row to tapped() and longPressed(). From there choose(),
 * importFont() or loadFont() runs as a coroutine, and success in any of them ends in save(), which
 * calls the callback and closes the dialog. Since the dialog can be destroyed during a wait, the
 * coroutines hold a QPointer to it and test it before touching members again.
 */
#include "app/features/font/font_family_dialog.h"

#include "app/core/global/global.h"
#include "app/core/profile/profile_access.h"
#include "app/core/state/async.h"
#include "app/core/theme/font_registry.h"
#include "app/core/theme/text_style.h"
#include "app/core/theme/theme_application.h"
#include "app/features/font/bloc/font_cubit.h"
#include "app/features/font/font_table.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/glyph.h"
#include "app/widgets/overlay/confirm_dialog.h"
#include "app/widgets/overlay/motion.h"
#include "app/widgets/overlay/refused_file_toast.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "app/widgets/overlay/styled_loading.h"
#include "app/widgets/overlay/styled_toast.h"
#include "app/widgets/placeholder/loading_indicator.h"
#include "core/platform/delay.h"
#include "core/platform/platform_services.h"
#include "core/utils/logger.h"
#include "core/utils/regular_file.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int markSize = 18;
// Left margin, mark and gap: 8 + 18 + 12 = 38 pixels, where the name, the sample text and the
// preview picture all begin.
constexpr int textLeft = 8 + markSize + 12;
constexpr int previewHeight = 14;
const QString sampleText = QStringLiteral("写作就像马拉松");

// Names are looked up at painting time rather than taken from the row's stored name, so a repaint
// is enough after a language change. A key missing from the table is shown as it is.
QString shownName(const QString &key)
{
    if (key == FontTable::systemKey)
        return VeluLocalizations().systemFont();
    if (FontTable::isCustom(key))
        return VeluLocalizations().customFont();
    const FontEntry *entry = FontTable::find(key);
    return entry ? entry->name : key;
}

} // namespace

FontListItem::FontListItem(FontListRow row, bool chosen, QWidget *parent)
    : QAbstractButton(parent), row_(std::move(row)), chosen_(chosen), holdTimer_(new QTimer(this))
{
    setObjectName(QStringLiteral("fontRow_") + row_.key);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(rowHeight);
    holdTimer_->setSingleShot(true);
    holdTimer_->setInterval(longPressMs);
    connect(holdTimer_, &QTimer::timeout, this, [this] {
        // Set before the signal goes out, so that the release that follows is swallowed and not
        // taken for a click.
        heldLong_ = true;
        longPress();
    });
}

QString FontListItem::statusText() const
{
    const VeluLocalizations l10n;
    if (row_.key == FontTable::systemKey)
        return {};
    // The custom row can be used again after an import, so its text names the long press once a
    // file exists and the import before that.
    if (FontTable::isCustom(row_.key))
        return row_.isAvailable ? l10n.longPressToChange() : l10n.import();
    return row_.isAvailable ? l10n.downloaded() : l10n.clickToDownload();
}

QColor FontListItem::nameColor() const
{
    return chosen_ ? currentTokens().accentText : currentTokens().textColor;
}

QColor FontListItem::statusColor() const
{
    // Grey marks a plain state such as "downloaded"; the accent colour marks text that offers an
    // action, which the custom row's text does in both of its states.
    const bool grey = !FontTable::isCustom(row_.key) && row_.isAvailable;
    return grey ? currentTokens().neutralGrey : currentTokens().accentText;
}

void FontListItem::setPreview(QImage picture)
{
    preview_ = std::move(picture);
    update();
}

void FontListItem::longPress()
{
    // Only emits: heldLong_ is set by the timer, so a direct call does not swallow the next click.
    Q_EMIT longPressed();
}

QSize FontListItem::sizeHint() const
{
    return {320, rowHeight};
}

void FontListItem::mousePressEvent(QMouseEvent *event)
{
    // Clears what an earlier press may have left behind if its release never arrived here.
    heldLong_ = false;
    if (event->button() == Qt::LeftButton)
        holdTimer_->start();
    QAbstractButton::mousePressEvent(event);
}

void FontListItem::mouseReleaseEvent(QMouseEvent *event)
{
    // Stopped first, so a press shorter than longPressMs cannot turn into a long press after the
    // button is up.
    holdTimer_->stop();
    if (heldLong_) {
        // A long press is no tap.
        heldLong_ = false;
        // The base class is skipped here because its release handler would emit clicked(); the
        // pressed look it would have cleared must then be cleared by hand.
        setDown(false);
        event->accept();
        return;
    }
    QAbstractButton::mouseReleaseEvent(event);
}

void FontListItem::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    // The texts are fetched while painting, so no stored string needs replacing.
    if (event->type() == QEvent::LanguageChange)
        update();
}

void FontListItem::paintEvent(QPaintEvent *)
{
    const ThemeTokens &t = currentTokens();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isDown() || underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(t.hover);
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }

    // The mark: a filled circle with a check when chosen, an empty ring otherwise.
    const QRectF mark(8, (height() - markSize) / 2.0, markSize, markSize);
    if (chosen_) {
        p.setPen(Qt::NoPen);
        p.setBrush(t.accent);
        p.drawEllipse(mark);
        // 18 - 6 = 12 pixels, which leaves the 3 pixel inset used below on each side of the
        // circle.
        const int glyph = markSize - 6;
        p.drawPixmap(QPointF(mark.x() + 3, mark.y() + 3),
                     glyphPixmap(Glyphs::check, t.onAccent, glyph, devicePixelRatioF()));
    } else {
        // The ring is drawn one pixel inside the mark's box, so the 1.5 pixel pen, which straddles
        // the outline, is not cut off.
        p.setPen(QPen(t.neutralGrey, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(mark.adjusted(1, 1, -1, -1));
    }

    const int top = 8;
    QFont nameFont = defaultFont(14);
    p.setFont(nameFont);
    p.setPen(nameColor());
    const QFontMetrics nameMetrics(nameFont);
    const QString name = shownName(row_.key);
    // drawText() with a point takes the baseline, hence the ascent added to the top edge.
    p.drawText(QPoint(textLeft, top + nameMetrics.ascent()), name);

    const QString status = statusText();
    if (!status.isEmpty()) {
        const QFont statusFont = defaultFont(12);
        p.setFont(statusFont);
        p.setPen(statusColor());
        // Measured with the name's font, so the status starts 8 pixels after the name however long
        // it is, and both share one baseline although their sizes differ.
        const int x = textLeft + nameMetrics.horizontalAdvance(name) + 8;
        const int baseline = top + nameMetrics.ascent();
        p.drawText(QPoint(x, baseline), status);
    }

    const int previewTop = top + nameMetrics.height() + 6;
    if (row_.key == FontTable::systemKey || FontTable::isCustom(row_.key)) {
        QFont sample = defaultFont(12);
        // The default families follow the custom one, so characters the imported font lacks still
        // find a glyph.
        if (FontTable::isCustom(row_.key))
            sample.setFamilies(QStringList{FontRegistry::family(FontTable::customKey)} << defaultFontFamilies());
        p.setFont(sample);
        p.setPen(t.secondaryText);
        p.drawText(QRect(textLeft, previewTop, width() - textLeft - 8, previewHeight + 4), Qt::AlignLeft | Qt::AlignTop,
                   sampleText);
    } else if (!preview_.isNull()) {
        // Scaled in device pixels and then tagged with the ratio: at a ratio of 2 the picture is
        // made 28 pixels high and drawn as 14 logical ones, which keeps it sharp.
        const QImage scaled = preview_.scaledToHeight(previewHeight * devicePixelRatioF(), Qt::SmoothTransformation);
        QImage shown = scaled;
        shown.setDevicePixelRatio(devicePixelRatioF());
        p.drawImage(QPointF(textLeft, previewTop), shown);
    }
}

// The layout is built on list_, so list_ has to stay declared before column_ in the class. list_
// starts without a parent and is owned by the scroll area once setWidget() takes it.
FontFamilyDialog::FontFamilyDialog(FontCubit *fonts, ProfileAccess *profile, std::function<void(QString)> onChosen,
                                   QWidget *parent)
    : QWidget(parent), fonts_(fonts), onChosen_(std::move(onChosen)), indicator_(new LoadingIndicator(this)),
      scroll_(new QScrollArea(this)), list_(new QWidget), column_(new QVBoxLayout(list_))
{
    setObjectName(QStringLiteral("fontFamilyDialog"));
    // Without a profile, or without desktop settings in it, chosenKey_ keeps its default and the
    // system row gets the mark.
    if (profile) {
        const Profile &current = profile->currentProfile();
        if (current.desktopSetting)
            chosenKey_ = current.desktopSetting->fontFamily;
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(indicator_, 0, Qt::AlignCenter);
    layout->addWidget(scroll_, 1);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->setWidget(list_);
    scroll_->viewport()->setAutoFillBackground(false);
    list_->setAutoFillBackground(false);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(4);
    // The stretch stays the last item and pushes the rows to the top; showRows() relies on it
    // being there.
    column_->addStretch(1);
    rebuild();
}

QWidget *FontFamilyDialog::dialog(FontCubit *fonts, ProfileAccess *profile, std::function<void(QString)> onChosen)
{
    return new StyledDialog(VeluLocalizations().fontFamily(), new FontFamilyDialog(fonts, profile, std::move(onChosen)));
}

QList<FontListItem *> FontFamilyDialog::items() const
{
    return items_;
}

FontListItem *FontFamilyDialog::item(const QString &key) const
{
    // Finds nothing while the list is loading, because items_ stays empty until showRows() has
    // run.
    for (FontListItem *row : items_)
        if (row->row().key == key)
            return row;
    return nullptr;
}

void FontFamilyDialog::rebuild()
{
    // Later: a rebuild may start inside a row's own click.
    for (FontListItem *row : std::as_const(items_)) {
        // deleteLater() acts only once control is back in the event loop, so the old row is hidden
        // at once.
        row->hide();
        row->deleteLater();
    }
    items_.clear();
    scroll_->hide();
    indicator_->show();
    loading_ = true;
    // The raised number makes any listing that is still waiting out of date.
    launch(initList(++generation_), QStringLiteral("listing the fonts"));
}

QCoro::Task<void> FontFamilyDialog::initList(quint64 generation)
{
    QPointer<FontFamilyDialog> self(this);
    // The system row is added by hand, first and available, since it needs no file check.
    QList<FontListRow> rows{{FontTable::systemKey, VeluLocalizations().systemFont(), true, true}};
    for (const FontEntry &entry : FontTable::entries()) {
        const QString name = FontTable::isCustom(entry.key) ? VeluLocalizations().customFont() : entry.name;
        rows.append({entry.key, name, fonts_->checkFont(entry.key), entry.isLocal});
    }
    const std::chrono::milliseconds pause{listDelayMs};
    co_await PlatformServices::delay().wait(pause);
    // If rebuild() runs twice within the 300 ms pause, the first listing wakes with 1 while
    // generation_ is 2 and stops, so the rows are not added twice. The self test has to come
    // first, as generation_ is a member.
    if (!self || generation != generation_)
        co_return;
    showRows(rows);
}

void FontFamilyDialog::showRows(const QList<FontListRow> &rows)
{
    loading_ = false;
    indicator_->hide();
    for (const FontListRow &row : rows) {
        // chosenKey_ is read from the profile in the constructor and not changed afterwards, so a
        // rebuild after a failure marks the same row as before.
        auto *entry = new FontListItem(row, row.key == chosenKey_, list_);
        // The row is captured by copy, because the list it comes from ends with the coroutine that
        // passed it.
        connect(entry, &QAbstractButton::clicked, this, [this, row] { tapped(row); });
        connect(entry, &FontListItem::longPressed, this, [this, row] { longPressed(row); });
        // Inserts before the closing stretch: with only the stretch present count() is 1, so the
        // first row goes to index 0 and later ones follow in table order.
        column_->insertWidget(column_->count() - 1, entry);
        items_ << entry;
        // Local fonts have no picture to fetch; the system and custom rows paint the sample text
        // instead.
        if (!row.isLocal)
            fetchPreview(entry);
    }
    scroll_->show();
    // The widget takes ownership of the effect, and setting another one, or null when the fade
    // ends, deletes it. Removing it also stops the list from being rendered through an effect at
    // each repaint.
    auto *fade = new QGraphicsOpacityEffect(list_);
    list_->setGraphicsEffect(fade);
    // The animation may finish after the list is gone, so its callback must not hold a bare
    // pointer.
    QPointer<QWidget> list(list_);
    Motion::animate(fade, "opacity", 0.0, 1.0, 500, QEasingCurve::OutCubic, [list] {
        if (list)
            list->setGraphicsEffect(nullptr);
    });
}

void FontFamilyDialog::fetchPreview(FontListItem *entry)
{
    const QUrl url(FontCubit::previewUrl(entry->row().key));
    // With no font host set, the address has no scheme and the row simply stays without a picture.
    if (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))
        return;
    // Made on the first request and shared by the later ones; as a child of the dialog it goes
    // away with it.
    if (!network_)
        network_ = new QNetworkAccessManager(this);
    QNetworkReply *reply = network_->get(QNetworkRequest(url));
    // A preview is a small picture; anything large is not one, and is not kept coming in.
    constexpr qint64 maxPreviewBytes = 4 * 1024 * 1024;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        // total is -1 when the server does not announce a size, so the received count is tested as
        // well. The limit is 4 * 1024 * 1024 = 4194304 bytes.
        if (received > maxPreviewBytes || total > maxPreviewBytes)
            reply->abort();
    });
    // A rebuild can delete the row while its picture is still on the way.
    QPointer<FontListItem> target(entry);
    connect(reply, &QNetworkReply::finished, this, [reply, target] {
        // Done before any return, so the reply is freed on the failure paths too. An aborted reply
        // also arrives here, with an error set.
        reply->deleteLater();
        if (!target || reply->error() != QNetworkReply::NoError)
            return;
        const QByteArray bytes = reply->read(maxPreviewBytes);
        QImage picture;
        // Data that is not a readable image is dropped, and the preview area stays blank.
        if (picture.loadFromData(bytes))
            target->setPreview(picture);
    });
}

void FontFamilyDialog::tapped(const FontListRow &row)
{
    // Availability is the value found when the list was made, which is why the failure paths call
    // rebuild() to check the files again.
    if (row.isAvailable)
        launch(choose(row.key), QStringLiteral("choosing a font"));
    else if (FontTable::isCustom(row.key))
        launch(importFont(), QStringLiteral("importFont"));
    else
        confirmDownload(row.key);
}

void FontFamilyDialog::longPressed(const FontListRow &row)
{
    // Without an imported file a long press does nothing; a plain tap already opens the import in
    // that case.
    if (FontTable::isCustom(row.key) && row.isAvailable)
        launch(importFont(), QStringLiteral("importFont"));
}

QCoro::Task<void> FontFamilyDialog::choose(QString key)
{
    QPointer<FontFamilyDialog> self(this);
    // A font downloaded or imported in an earlier run has its file but is not
    // registered yet: register it first, so the editor shows it as soon as it is stored.
    if (key != FontTable::systemKey && !key.isEmpty() && !FontRegistry::isRegistered(key)) {
        const bool loaded = co_await fonts_->loadFont(key);
        if (!self)
            co_return;
        // The file was there when the list was made but could not be registered, and loadFont()
        // may have deleted it. The rebuild shows the row's present state, and nothing is stored.
        if (!loaded) {
            StyledToast::fail(FontTable::isCustom(key) ? VeluLocalizations().importFail()
                                                       : VeluLocalizations().downloadError());
            rebuild();
            co_return;
        }
    }
    save(key);
}

void FontFamilyDialog::save(const QString &key)
{
    QPointer<FontFamilyDialog> self(this);
    if (onChosen_)
        onChosen_(key);
    // The callback is foreign code that may close and destroy the dialog itself, so the pointer is
    // tested again before use.
    if (self)
        StyledDialog::dismissContaining(this);
}

QCoro::Task<void> FontFamilyDialog::importFont()
{
    QPointer<FontFamilyDialog> self(this);
    try {
        const std::optional<bool> imported = co_await fonts_->importFont();
        // A cancelled picker leaves the dialog as it was, with no message and no rebuild.
        if (!self || !imported)
            co_return;
        if (!*imported) {
            StyledToast::fail(VeluLocalizations().importFail());
            rebuild();
            co_return;
        }
        const std::chrono::milliseconds pause{importToastDelayMs};
        // The 500 ms pause comes before the toast, and the dialog may be closed during it, hence
        // the second test below.
        co_await PlatformServices::delay().wait(pause);
        if (!self)
            co_return;
        StyledToast::success(VeluLocalizations().importSuccess());
        save(FontTable::customKey);
    } catch (const RefusedFileError &error) {
        // A refused file is an expected outcome of picking, so it is logged as information and
        // explained to the user. Neither handler touches the dialog, which may be gone by now.
        Logger::info(QStringLiteral("importFont: %1").arg(error.message()));
        showRefusedFileToast();
    } catch (...) {
        Logger::error(QStringLiteral("importFont"), std::current_exception());
    }
}

void FontFamilyDialog::confirmDownload(const QString &key)
{
    QPointer<FontFamilyDialog> self(this);
    // The confirmation can outlive this dialog, so it holds a guarded pointer, and its own copy of
    // the key because the caller's row may be deleted by then.
    StyledDialog::show(new ConfirmDialog(VeluLocalizations().fontFamilyDownloadConfirm(), [self, key] {
        if (self)
            launch(self->loadFont(key), QStringLiteral("downloading a font"));
    }));
}

QCoro::Task<void> FontFamilyDialog::loadFont(QString key)
{
    QPointer<FontFamilyDialog> self(this);
    // Tested before the loading display starts, so being offline costs only a message and leaves
    // the list unchanged.
    if (!Global::isOnline) {
        StyledToast::info(VeluLocalizations().deviceOffline());
        co_return;
    }
    // A desktop grants file access without asking: there is no storage permission.
    LoadingScope loading(VeluLocalizations().downloading() + QStringLiteral("..."));
    bool loaded = false;
    try {
        // An exception leaves loaded false and so ends in the same failure branch as a plain false
        // result.
        loaded = co_await fonts_->loadFont(key);
    } catch (...) {
        Logger::error(QStringLiteral("downloading the font %1").arg(key), std::current_exception());
    }
    if (!self)
        co_return;
    if (!loaded) {
        // Ends the loading display before the message appears. The rebuild after it checks the
        // files again, so a download that was thrown away is offered once more.
        loading.release();
        StyledToast::fail(VeluLocalizations().downloadError());
        rebuild();
        co_return;
    }
    const std::chrono::milliseconds pause{downloadDoneDelayMs};
    // The loading display is kept for another 2000 ms after a successful load and released just
    // before the success message.
    co_await PlatformServices::delay().wait(pause);
    if (!self)
        co_return;
    loading.release();
    StyledToast::success(VeluLocalizations().fontFamilyDownloadHelp());
    // The font is registered by this point, so whoever receives the key can use it at once.
    save(key);
}

void FontFamilyDialog::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        for (FontListItem *row : std::as_const(items_))
            row->update();
}
