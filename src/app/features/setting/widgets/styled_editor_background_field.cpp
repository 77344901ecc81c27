/*
 * Lets the user choose between the default and a custom editor background and import the custom
 * picture. The toggle holds the form value, while the import button and the missing-picture note
 * follow the choice stored in the profile. A toggle change goes through chosen() into the profile,
 * whose bound state brings renderButton() to redraw the row. An import copies the picked file to
 * picturePath() and then calls renderButton() itself, because the profile does not change.
 */
#include "app/features/setting/widgets/styled_editor_background_field.h"

#include "app/core/di/injector.h"
#include "app/core/global/global.h"
#include "core/platform/file_dialogs.h"
#include "app/core/platform/platform_layers.h"
#include "app/core/state/async.h"
#include "app/core/state/binding.h"
#include "app/core/theme/text_style.h"
#include "app/core/theme/theme_application.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/styled_elevated_button.h"
#include "app/widgets/form/styled_toggle_field.h"
#include "app/widgets/overlay/refused_file_toast.h"
#include "app/widgets/overlay/styled_toast.h"
#include "core/utils/errors.h"
#include "core/utils/logger.h"
#include "core/utils/regular_file.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSaveFile>
#include <QVBoxLayout>

namespace {
// A profile without desktop settings counts as having chosen "default".
QString storedChoice(const Profile &profile)
{
    return profile.desktopSetting ? profile.desktopSetting->editorBackground : QStringLiteral("default");
}
} // namespace

const QStringList StyledEditorBackgroundField::values{QStringLiteral("default"), QStringLiteral("custom")};

StyledEditorBackgroundField::StyledEditorBackgroundField(QString value, QWidget *parent)
    : StyledEditorBackgroundField(std::move(value), &injector.get<ProfileCubit>(), parent)
{
}

// The value is turned into a toggle position by its index in values: "custom" gives 1, an unknown
// value -1. The toggle starts without options, which retranslate() fills in at the end of the
// constructor.
StyledEditorBackgroundField::StyledEditorBackgroundField(QString value, ProfileCubit *profile, QWidget *parent)
    : QWidget(parent), FormField(QStringLiteral("editorBackground"), {}, value), profile_(profile),
      toggle_(new StyledToggleField(QStringLiteral("editorBackground"),
                                    StyledToggleFieldOptions{.label = VeluLocalizations().editorBackground(),
                                                             .options = {},
                                                             .initialValue = int(values.indexOf(value)),
                                                             .optionWidth = 60,
                                                             .onChanged = [this](int position) { chosen(position); },
                                                             .insets = {}},
                                    this)),
      row_(new QWidget(this)), missing_(new QLabel(this)), note_(new QLabel(this))
{
    setObjectName(name());
    toggle_->setObjectName(QStringLiteral("editorBackgroundToggle"));
    note_->setObjectName(QStringLiteral("editorBackgroundNote"));
    setFixedWidth(blockWidth);
    auto *line = new QHBoxLayout(row_);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(16);
    line->addWidget(toggle_, 0, Qt::AlignBottom);
    // Made without a label: renderButton() sets it, so the button has to exist before
    // retranslate() runs.
    button_ = new StyledElevatedButton(
        [this] { launch(runImport(), QStringLiteral("importing the editor background")); }, {}, std::nullopt,
        std::nullopt, {}, row_);
    button_->setObjectName(QStringLiteral("editorBackgroundImport"));
    line->addWidget(button_, 0, Qt::AlignBottom);
    line->addStretch(1);
    note_->setFont(defaultFont(12));
    missing_->setObjectName(QStringLiteral("editorBackgroundMissing"));
    missing_->setFont(defaultFont(12));
    missing_->setWordWrap(true);
    const auto warningColour = [this] {
        missing_->setStyleSheet(QStringLiteral("color: %1;").arg(currentTokens().danger.name()));
    };
    warningColour();
    // The style sheet holds the colour as fixed text, so it has to be written again when the theme
    // changes. With missing_ as the receiver, the connection ends with the label.
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, missing_, warningColour);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(defaultFieldInsets());
    column->setSpacing(8);
    column->addWidget(row_);
    column->addWidget(missing_);
    column->addWidget(note_);
    retranslate();
    // Without a profile there is no state to follow, and the choice stays at "default" with the
    // button hidden.
    if (profile_)
        bindState(profile_, this, [this](const Profile &) { renderButton(); });
    else
        renderButton();
}

QString StyledEditorBackgroundField::picturePath()
{
    return Global::dataPath + QStringLiteral("/backgrounds/") + QStringLiteral("custom.png");
}

// A toggle position outside the list, such as -1 for no known choice, gives an empty string.
QVariant StyledEditorBackgroundField::fieldValue() const
{
    const int position = toggle_->fieldValue().toInt();
    return position >= 0 && position < values.size() ? values.at(position) : QString();
}

void StyledEditorBackgroundField::setFieldValue(const QVariant &value)
{
    toggle_->setFieldValue(int(values.indexOf(value.toString())));
}

void StyledEditorBackgroundField::chosen(int position)
{
    if (position < 0 || position >= values.size())
        return;
    const QString value = values.at(position);
    didChange();
    // The lambda refers to the local value, so it must be run before this method returns and not
    // be stored for later.
    if (profile_)
        profile_->updateDesktopSetting([&value](DesktopSetting &setting) { setting.editorBackground = value; });
    StyledToast::success(VeluLocalizations().updateSuccess());
}

// With "default" stored, both the button and the missing note are hidden. With "custom" stored the
// button shows: labelled "change" when the picture file exists, and "import" with the missing note
// beside it when it does not.
void StyledEditorBackgroundField::renderButton()
{
    const QString choice = profile_ ? storedChoice(profile_->state()) : QStringLiteral("default");
    button_->setHidden(choice == QLatin1String("default"));
    // Decided each time the button is shown: whether a picture is there now.
    const VeluLocalizations l10n;
    const bool present = QFileInfo(picturePath()).isFile();
    button_->setLabel(present ? l10n.change() : l10n.import());
    missing_->setText(l10n.customBackgroundMissing());
    missing_->setHidden(choice == QLatin1String("default") || present);
}

// After the dialog closes, just locals and static data are used, so the copy can finish even if
// the field was destroyed meanwhile.
QCoro::Task<std::optional<bool>> StyledEditorBackgroundField::importBackground()
{
    // A shared pointer of its own keeps the dialogs object alive for as long as the picker is
    // open.
    const std::shared_ptr<FileDialogs> picker = PlatformLayers::get().fileDialogs;
    const QStringList extensions{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg")};
    const QString group = VeluLocalizations().image();
    const std::optional<QString> picked = co_await picker->pickFile(group, extensions);
    if (!picked)
        co_return std::nullopt;
    const QString folder = Global::dataPath + QStringLiteral("/backgrounds/");
    // mkpath() also succeeds when the folder already exists, so this throws only when it cannot be
    // made.
    if (!QDir().mkpath(folder))
        throw StoreError(QStringLiteral("Cannot create the backgrounds folder (%1)").arg(folder));
    // Read in full before the target is opened, so a refused file never reaches the saving step.
    const QByteArray bytes = readRegularFile(*picked, regularFileCap());
    // Written whole or not at all: a failed save keeps the earlier picture.
    QSaveFile target(picturePath());
    // Only commit() puts the new file in place of the old one. On a failed open, a short write or
    // a failed commit the throw leaves the earlier picture.
    if (!target.open(QIODevice::WriteOnly) || target.write(bytes) != bytes.size() || !target.commit())
        throw StoreError(QStringLiteral("Cannot save the editor background: %1").arg(target.errorString()));
    co_return true;
}

// Turns the outcome of the import into toasts. A refused file is handled here; other errors leave
// the coroutine for launch(), which was given the description of the task.
QCoro::Task<void> StyledEditorBackgroundField::runImport()
{
    QPointer<StyledEditorBackgroundField> self(this);
    std::optional<bool> imported;
    try {
        imported = co_await importBackground();
    } catch (const RefusedFileError &error) {
        Logger::info(QStringLiteral("importing the editor background: %1").arg(error.message()));
        // No check of self is needed on this path, as it touches no member.
        showRefusedFileToast();
        co_return;
    }
    // The field may be gone by the time the dialog closes, and a cancelled pick has no value;
    // neither gets a toast.
    if (!self || !imported || !*imported)
        co_return;
    StyledToast::success(VeluLocalizations().importSuccess());
    // The stored choice is still "custom", so no profile change triggers this: without the call
    // the label would stay at "import" and the missing note would remain.
    renderButton();
}

void StyledEditorBackgroundField::retranslate()
{
    const VeluLocalizations l10n;
    toggle_->label()->setText(l10n.editorBackground());
    toggle_->setOptions({l10n.defaultString(), l10n.custom()});
    note_->setText(QStringLiteral("*") + l10n.restartToTakeEffect());
    // The button's label and the missing note depend on the language as well, and are set there.
    renderButton();
}

void StyledEditorBackgroundField::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
