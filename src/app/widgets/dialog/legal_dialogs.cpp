/*
 * Shows a legal text, in Chinese or English, in a read-only browser inside a styled dialog. The
 * shipped texts are read from the application's resources, and each withShippedTexts function
 * passes both languages to its dialog. The common base class picks one of them during construction
 * and keeps it, so an open dialog does not switch language.
 */
#include "app/widgets/dialog/legal_dialogs.h"

#include "app/l10n/intl.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/scroll/adjustable_scroll_controller.h"
#include "core/utils/logger.h"

#include <QFile>
#include <QTextBrowser>

namespace LegalTexts {
namespace {
// A text that cannot be opened is logged and returned as an empty string, so the dialog still
// opens, only without content.
QString read(const QString &name)
{
    QFile file(QStringLiteral(":/legal/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        Logger::error(QStringLiteral("the legal text %1 is missing").arg(name));
        return {};
    }
    return QString::fromUtf8(file.readAll());
}
}  // namespace

QString termsChinese() { return read(QStringLiteral("terms_zh.html")); }
QString termsEnglish() { return read(QStringLiteral("terms_en.html")); }
QString privacyChinese() { return read(QStringLiteral("privacy_zh.html")); }
QString privacyEnglish() { return read(QStringLiteral("privacy_en.html")); }
}  // namespace LegalTexts

namespace {
StyledDialogOptions legalOptions()
{
    StyledDialogOptions options;
    options.padding = QMargins(24, 0, 24, 24);
    options.maxHeight = 560;
    return options;
}
}  // namespace

bool LegalDocumentDialog::choosesChinese()
{
    const QString locale = Intl::defaultLocale();
    // The comparison is exact: another Chinese locale such as "zh_TW" gets the English text.
    return locale.isEmpty() || locale == QLatin1String("zh_CN");
}

// The browser is created inside the base class call, before any member exists, so it is fetched
// back through child(). The body relies on child() returning that same object.
LegalDocumentDialog::LegalDocumentDialog(QString title, const QString &chinese, const QString &english,
                                         QWidget *parent)
    : StyledDialog(std::move(title), new QTextBrowser, legalOptions(), parent),
      html_(choosesChinese() ? chinese : english), document_(qobject_cast<QTextBrowser *>(child()))
{
    document_->setObjectName(QStringLiteral("legalDocument"));
    document_->setFrameShape(QFrame::NoFrame);
    // Shown as links, never followed.
    document_->setOpenLinks(false);
    document_->setOpenExternalLinks(false);
    document_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document_->viewport()->setAutoFillBackground(false);
    document_->setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; }"));
    document_->setHtml(html_);
    new AdjustableScrollController(document_);
}

TOSDialog::TOSDialog(const QString &chinese, const QString &english, QWidget *parent)
    : LegalDocumentDialog(VeluLocalizations().termsOfService(), chinese, english, parent)
{
    setObjectName(QStringLiteral("tosDialog"));
}

TOSDialog *TOSDialog::withShippedTexts()
{
    // Created without a parent, so the caller has to take charge of its lifetime.
    return new TOSDialog(LegalTexts::termsChinese(), LegalTexts::termsEnglish());
}

PrivacyDialog::PrivacyDialog(const QString &chinese, const QString &english, QWidget *parent)
    : LegalDocumentDialog(VeluLocalizations().privacy(), chinese, english, parent)
{
    setObjectName(QStringLiteral("privacyDialog"));
}

PrivacyDialog *PrivacyDialog::withShippedTexts()
{
    return new PrivacyDialog(LegalTexts::privacyChinese(), LegalTexts::privacyEnglish());
}
