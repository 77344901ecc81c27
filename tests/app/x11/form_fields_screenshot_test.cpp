// Pictures of the form fields and the dialogs built on them, in both looks and both
// languages, written to <build>/screenshots/ for a person to look at (the "x11" group).
#include "app/core/global/global.h"
#include "app/features/auth/widgets/delete_account_dialog.h"
#include "app/features/writing/widgets/dialogs/notebook_list_dialog.h"
#include "app/features/writing/widgets/dialogs/tree_dialogs.h"
#include "app/widgets/button/loading_text_button.h"
#include "app/widgets/form/emoji_picker.h"
#include "app/widgets/form/form.h"
#include "app/widgets/form/styled_checkbox_field.h"
#include "app/widgets/form/styled_color_field.h"
#include "app/widgets/form/styled_emoji_field.h"
#include "app/widgets/form/styled_slider_field.h"
#include "app/widgets/form/styled_switch_field.h"
#include "app/widgets/form/styled_text_field.h"
#include "app/widgets/form/styled_toggle_field.h"
#include "app/widgets/overlay/form_dialog.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "screenshot_fixture.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class FormFieldPictures : public WindowPictures {
protected:
    FormFieldPictures() : WindowPictures("fields", QSize(1000, 760)) {}
};

TEST_F(FormFieldPictures, DialogsAndFields)
{
    for (const ScreenshotLook &look : everyScreenshotLook) {
        prepare(look);
        const VeluLocalizations l10n;

        // The notebook dialog as it opens to create one.
        StyledDialog::show(tree_dialogs::notebookDialog(nullptr, {}, FormType::create, std::nullopt, {}));
        const QImage notebook = shoot("notebook-dialog", look);
        auto *style = dynamic_cast<StyledColorField *>(
            qobject_cast<FormDialog *>(host->topDialog())->form()->field("style"));
        ASSERT_NE(style, nullptr);
        const QPoint mint = style->chips()->mapTo(window.get(), style->chips()->chipRect("mint").center());
        EXPECT_EQ(notebook.pixelColor(mint), Global::style("mint"));  // the chosen chip is filled
        closeAll();

        // Account deletion after a confirm with a wrong username and no email.
        User user;
        user.username = "ada";
        user.email = "ada@example.org";
        auto *deletion = new DeleteAccountDialog(nullptr, nullptr, user);
        StyledDialog::show(deletion);
        auto *username = dynamic_cast<StyledTextField *>(deletion->form()->field("username"));
        username->lineEdit()->setText("Ada");
        QTest::mouseClick(deletion->confirmButton(), Qt::LeftButton);
        shoot("delete-account", look);
        closeAll();

        // The other fields in one form.
        auto *form = new Form;
        form->addField(new StyledPasswordField({.label = l10n.password(), .hint = l10n.password(),
                                                .initialValue = "s3cret"}));
        form->addField(new StyledCheckboxField("remember", l10n.rememberPassword(), true));
        form->column()->addSpacing(24);
        form->addField(new StyledSwitchField("sound", {.label = l10n.soundEffect(), .initialValue = true, .onText = "ON",
                                                       .offText = "OFF", .width = 62, .spacing = 12}));
        form->addField(new StyledSliderField("opacity", {.label = l10n.opacityModeValue(), .initialValue = 87,
                                                         .minimum = 10, .maximum = 100, .divisions = 90, .width = 300,
                                                         .insets = QMargins(0, 0, 0, 36)}));
        form->addField(new StyledToggleField("mode", {.label = l10n.theme(), .options = {"A", "B", "C"},
                                                      .initialValue = 1, .optionWidth = 100}));
        StyledDialog::show(new FormDialog(form, {}, {.title = l10n.setting()}));
        shoot("fields", look);
        closeAll();

        // The emoji picker on a category, then the notebook cards.
        auto *emoji = new StyledEmojiField();
        emoji->setParent(window.get());
        emoji->openPicker();
        auto *picker = qobject_cast<EmojiPickerDialog *>(host->topDialog());
        ASSERT_NE(picker, nullptr);
        picker->picker()->showCategory(1);
        shoot("emoji-picker", look);
        closeAll();
        delete emoji;

        auto *cards = new QWidget(window.get());
        auto *row = new QHBoxLayout(cards);
        row->setSpacing(16);
        row->addWidget(new CreateNotebookCard);
        const QStringList titles{"", "Travel notes from the long summer by the sea", "<b>小说</b>"};
        const QStringList styles{"mint", "lavander", "unknown"};
        for (int i = 0; i < titles.size(); ++i) {
            Notebook n;
            n.title = titles[i];
            n.style = styles[i];
            if (i == 2) n.emojiIcon = QStringLiteral("🐱");
            row->addWidget(new NotebookCard(n));
        }
        for (QWidget *w : cards->findChildren<QAbstractButton *>()) w->setFixedSize(200, 200);
        cards->setGeometry(40, 40, 900, 240);
        cards->show();
        // A title too long for two lines is shortened on purpose. The white titles lie
        // on the colours authors choose for their notebooks, under a drop shadow that
        // the contrast measure leaves out: the bright ones measure 2.4:1 without it.
        shoot("notebook-cards", look,
              {.contrastFloor = 2.0, .mayElide = {QStringLiteral("notebookCardTitle")}});
        delete cards;
        window.reset();
    }
}

}  // namespace
