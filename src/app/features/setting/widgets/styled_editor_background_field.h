#pragma once

#include "app/widgets/form/form.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class ProfileCubit;
class QLabel;
class StyledElevatedButton;
class StyledToggleField;

// The settings block of the editor background (form field "editorBackground"): a toggle
// between "default" and "custom", the import button while "custom" is stored, and the
// note that a change shows after a restart. The picture is the one file
// "backgrounds/custom.png" of the data folder, whatever its format.
class StyledEditorBackgroundField : public QWidget, public FormField {
    Q_OBJECT

public:
    static constexpr int blockWidth = 235;
    static const QStringList values;  // by toggle position: "default", "custom"

    explicit StyledEditorBackgroundField(QString value, QWidget *parent = nullptr);
    StyledEditorBackgroundField(QString value, ProfileCubit *profile, QWidget *parent = nullptr);

    // "<data folder>/backgrounds/custom.png"
    static QString picturePath();

    StyledToggleField *toggle() const { return toggle_; }
    // Hidden while the stored choice is "default".
    StyledElevatedButton *importButton() const { return button_; }
    QLabel *note() const { return note_; }
    // Shown while "custom" is stored and the picture is not in this data folder (it was
    // imported on another machine of the account): the import button beside it.
    QLabel *missingNote() const { return missing_; }

    // Picks a picture and copies it into place; true when one was copied, nothing when
    // the user cancelled. Throws when the folder or the file cannot be written (the
    // earlier picture then stays as it was), and RefusedFileError, reading nothing, when
    // the picked file is not a regular one or is larger than regularFileCap().
    QCoro::Task<std::optional<bool>> importBackground();

    QVariant fieldValue() const override;
    void setFieldValue(const QVariant &value) override;

protected:
    void showError(const QString &) override {}
    void changeEvent(QEvent *event) override;

private:
    void chosen(int position);
    void renderButton();
    QCoro::Task<void> runImport();
    void retranslate();

    ProfileCubit *profile_;
    StyledToggleField *toggle_;
    QWidget *row_;
    StyledElevatedButton *button_;
    QLabel *missing_;
    QLabel *note_;
};
