#pragma once

#include "app/widgets/form/form.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class FieldLabel;
class FontCubit;
class ProfileCubit;
class QLabel;
class StyledElevatedButton;

// What the font family field works with: the font holder, the profile holder and the
// reload of the open page after a new font is stored.
struct FontFamilyFieldHolders {
    FontCubit *fonts = nullptr;
    ProfileCubit *profile = nullptr;
    std::function<void()> refreshPage;

    // The application's: FontCubit, ProfileCubit and PageRefreshed to WritingBloc.
    static FontFamilyFieldHolders fromInjector();
};

// The settings row of the editor font (form field "fontFamily"): under its label, the
// name of the chosen font drawn in that font, and a button that opens the font family
// dialog. A choice is stored in the profile (and sent with the settings), the open page
// is shown again in it and a success toast is shown.
class StyledFontFamilyField : public QWidget, public FormField {
    Q_OBJECT

public:
    static constexpr int rowWidth = 240;

    explicit StyledFontFamilyField(QString value, QWidget *parent = nullptr);
    StyledFontFamilyField(QString value, FontFamilyFieldHolders holders, QWidget *parent = nullptr);

    // The name a key is shown by: systemFont, customFont, the table's name, or the key
    // itself for a key the program does not know.
    static QString displayName(const QString &key);

    const QString &key() const { return key_; }
    QLabel *nameLabel() const { return name_; }
    StyledElevatedButton *changeButton() const { return change_; }
    // Shown while the imported font is chosen but its file is not in this data folder
    // (imported on another machine of the account); the button then imports it.
    QLabel *missingNote() const { return missing_; }
    bool isFontMissing() const;
    // What the font family dialog calls with the chosen key.
    void choose(const QString &key);
    // Shows the font family dialog.
    void openDialog();

    QVariant fieldValue() const override { return key_; }
    void setFieldValue(const QVariant &value) override;

protected:
    void showError(const QString &) override {}
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void showKey();
    void pressed();
    QCoro::Task<void> importMissing();

    FontFamilyFieldHolders holders_;
    QString key_;
    FieldLabel *label_;
    QLabel *name_;
    StyledElevatedButton *change_;
    QLabel *missing_;
};
