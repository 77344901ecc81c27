#pragma once

#include "app/widgets/overlay/styled_dialog.h"

class QTextBrowser;

// The legal documents shipped with the application, as HTML fragments.
namespace LegalTexts {
QString termsChinese();
QString termsEnglish();
QString privacyChinese();
QString privacyEnglish();
}  // namespace LegalTexts

// A legal document in the language of the loaded messages: the Chinese text for
// "zh_CN" or while no messages are loaded, the English one otherwise. Links show as
// links but are not followed.
class LegalDocumentDialog : public StyledDialog {
    Q_OBJECT

public:
    QTextBrowser *document() const { return document_; }
    // The text shown (the chosen language's).
    const QString &html() const { return html_; }
    // Whether the loaded messages choose the Chinese text.
    static bool choosesChinese();

protected:
    LegalDocumentDialog(QString title, const QString &chinese, const QString &english, QWidget *parent);

private:
    QString html_;
    QTextBrowser *document_;
};

// The terms of service.
class TOSDialog : public LegalDocumentDialog {
    Q_OBJECT

public:
    TOSDialog(const QString &chinese, const QString &english, QWidget *parent = nullptr);
    // With the texts shipped with the application.
    static TOSDialog *withShippedTexts();
};

// The privacy policy.
class PrivacyDialog : public LegalDocumentDialog {
    Q_OBJECT

public:
    PrivacyDialog(const QString &chinese, const QString &english, QWidget *parent = nullptr);
    static PrivacyDialog *withShippedTexts();
};
