#include "app/l10n/intl.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/dialog/legal_dialogs.h"
#include "app/widgets/overlay/dialog_title.h"
#include "app/widgets/overlay/overlay_host.h"
#include "support/async.h"
#include "support/ui/ui_fixture.h"

#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>

namespace {

class LegalDialogsTest : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        useOs(PlatformOs::Kind::windows);  // the about tab that opens them
    }
    void TearDown() override
    {
        Intl::resetForTesting();
        UiFixture::TearDown();
    }
    static void loadMessages(const char *locale)
    {
        awaitTask(VeluLocalizations::load(Locale::fromName(QString::fromLatin1(locale))));
    }
};

}  // namespace

// The shipped documents: each names the product, its web address, the other document
// and a contact address; the Chinese ones are written in Chinese.
TEST_F(LegalDialogsTest, TheShippedTextsAreCompleteInBothLanguages)
{
    const QRegularExpression han(QStringLiteral("\\p{Han}"));
    const struct {
        const char *name;
        QString html;
        bool chinese;
        const char *other;  // the address of the document it refers to
    } texts[] = {
        {"terms zh", LegalTexts::termsChinese(), true, "https://velumark.app/privacy"},
        {"terms en", LegalTexts::termsEnglish(), false, "https://velumark.app/privacy"},
        {"privacy zh", LegalTexts::privacyChinese(), true, "https://velumark.app/terms"},
        {"privacy en", LegalTexts::privacyEnglish(), false, "https://velumark.app/terms"},
    };
    for (const auto &t : texts) {
        SCOPED_TRACE(t.name);
        ASSERT_FALSE(t.html.isEmpty());
        EXPECT_TRUE(t.html.contains(QStringLiteral("Velumark")));
        EXPECT_TRUE(t.html.contains(QStringLiteral("href=\"https://velumark.app\"")));
        EXPECT_TRUE(t.html.contains(QString::fromLatin1(t.other)));
        EXPECT_TRUE(t.html.contains(QStringLiteral("mailto:")));
        EXPECT_EQ(t.html.contains(han), t.chinese);
    }
    // The privacy policy says where the secrets are kept.
    EXPECT_TRUE(LegalTexts::privacyEnglish().contains(QStringLiteral("keyring")));
    EXPECT_TRUE(LegalTexts::privacyChinese().contains(QStringLiteral("钥匙串")));
}

// The documents follow the language of the loaded messages: English for English,
// Chinese for Chinese and before any messages have loaded.
TEST_F(LegalDialogsTest, TheTextFollowsTheLoadedLanguage)
{
    const struct {
        const char *locale;  // null: nothing loaded
        bool chinese;
    } cases[] = {{nullptr, true}, {"en_US", false}, {"zh_CN", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale ? c.locale : "nothing loaded");
        Intl::resetForTesting();
        if (c.locale)
            loadMessages(c.locale);
        std::unique_ptr<TOSDialog> terms(TOSDialog::withShippedTexts());
        std::unique_ptr<PrivacyDialog> privacy(PrivacyDialog::withShippedTexts());
        EXPECT_EQ(terms->html(), c.chinese ? LegalTexts::termsChinese() : LegalTexts::termsEnglish());
        EXPECT_EQ(privacy->html(), c.chinese ? LegalTexts::privacyChinese() : LegalTexts::privacyEnglish());
        EXPECT_EQ(terms->titleWidget()->title(), VeluLocalizations().termsOfService());
        EXPECT_EQ(privacy->titleWidget()->title(), VeluLocalizations().privacy());
        const QString shown = terms->document()->toPlainText();
        EXPECT_TRUE(shown.contains(c.chinese ? QStringLiteral("服务条款") : QStringLiteral("Terms of Service")))
            << shown.left(80).toStdString();
        EXPECT_FALSE(shown.contains(QStringLiteral("<h2>"))) << "rendered, not shown as markup";
    }
}

// Links show as links but a click follows none of them.
TEST_F(LegalDialogsTest, LinksAreNotFollowed)
{
    loadMessages("en_US");
    overlayHost();
    auto *dialog = TOSDialog::withShippedTexts();
    StyledDialog::show(dialog);
    processEvents();
    QTextBrowser *document = dialog->document();
    const QTextCursor link = document->document()->find(QStringLiteral("support@velumark.app"));
    ASSERT_FALSE(link.isNull());
    EXPECT_TRUE(link.charFormat().isAnchor());
    const QString before = document->toHtml();
    QTest::mouseClick(document->viewport(), Qt::LeftButton, {}, document->cursorRect(link).center());
    processEvents();
    EXPECT_TRUE(urlLauncher->opened.isEmpty());
    EXPECT_TRUE(document->source().isEmpty());
    EXPECT_EQ(document->toHtml(), before);
    EXPECT_EQ(overlayHost().dialogCount(), 1);
}
