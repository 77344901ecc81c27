/*
 * Shows the chosen font key as a name drawn in that font and lets the user change it, through the
 * font family dialog or, when the imported font's file is absent, by importing it directly. Both
 * ways end in choose(), which stores and announces the key, while setFieldValue() only takes it
 * over and redraws. The display is derived from key_ and from a check on disk, so code that sets
 * key_ must call showKey() afterwards.
 */
#include "app/features/font/styled_font_family_field.h"

#include "app/core/di/injector.h"
#include "app/core/theme/font_registry.h"
#include "app/core/theme/text_style.h"
#include "app/features/font/bloc/font_cubit.h"
#include "app/features/font/font_family_dialog.h"
#include "app/features/font/font_table.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/features/writing/bloc/writing_bloc.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/styled_elevated_button.h"
#include "app/widgets/form/field_label.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "app/widgets/overlay/styled_toast.h"
#include "app/core/state/async.h"
#include "app/core/theme/theme_application.h"
#include "core/utils/logger.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

FontFamilyFieldHolders FontFamilyFieldHolders::fromInjector()
{
    // Held weakly so that the stored callback does not keep the bloc alive; once the bloc is gone,
    // a refresh does nothing.
    const std::weak_ptr<WritingBloc> writing = injector.shared<WritingBloc>();
    return {.fonts = &injector.get<FontCubit>(),
            .profile = &injector.get<ProfileCubit>(),
            .refreshPage = [writing] {
                if (const auto bloc = writing.lock())
                    bloc->add(PageRefreshed{});
            }};
}

StyledFontFamilyField::StyledFontFamilyField(QString value, QWidget *parent)
    : StyledFontFamilyField(std::move(value), FontFamilyFieldHolders::fromInjector(), parent)
{
}

// The FormField base is initialised before the members, so it receives the value before key_ moves
// from it.
StyledFontFamilyField::StyledFontFamilyField(QString value, FontFamilyFieldHolders holders, QWidget *parent)
    : QWidget(parent), FormField(QStringLiteral("fontFamily"), {}, value), holders_(std::move(holders)),
      key_(std::move(value)), label_(new FieldLabel(VeluLocalizations().fontFamily(), this)), name_(new QLabel(this)),
      change_(new StyledElevatedButton([this] { pressed(); }, {}, std::nullopt, std::nullopt, {}, this)),
      missing_(new QLabel(this))
{
    setObjectName(name());
    label_->setObjectName(QStringLiteral("fontFamilyLabel"));
    name_->setObjectName(QStringLiteral("fontFamilyName"));
    change_->setObjectName(QStringLiteral("fontFamilyChange"));
    // A key from a synced profile is text, never markup.
    name_->setTextFormat(Qt::PlainText);

    auto *row = new QWidget(this);
    row->setFixedWidth(rowWidth);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(name_, 1);
    line->addWidget(change_, 0, Qt::AlignVCenter);

    missing_->setObjectName(QStringLiteral("fontFamilyMissing"));
    missing_->setWordWrap(true);
    missing_->setMaximumWidth(rowWidth);
    missing_->setFont(defaultFont(12));
    const auto warningColour = [this] {
        missing_->setStyleSheet(QStringLiteral("color: %1;").arg(currentTokens().danger.name()));
    };
    warningColour();
    // The colour is written into the style sheet as text, so it has to be set again on each theme
    // change.
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, missing_, warningColour);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(defaultFieldInsets());
    column->setSpacing(12);
    column->addWidget(label_);
    column->addWidget(row, 0, Qt::AlignLeft);
    column->addWidget(missing_);
    retranslate();
    showKey();
}

QString StyledFontFamilyField::displayName(const QString &key)
{
    // Both special keys are answered before the table: "system" has no entry, and the custom
    // entry's fixed name would bypass the translation. The match on "system" is exact, so "System"
    // falls through to the end and is shown as it stands.
    if (key == FontTable::systemKey)
        return VeluLocalizations().systemFont();
    if (FontTable::isCustom(key))
        return VeluLocalizations().customFont();
    const FontEntry *entry = FontTable::find(key);
    return entry ? entry->name : key;
}

bool StyledFontFamilyField::isFontMissing() const
{
    // Only the imported font is checked; a downloaded font without its file does not count as
    // missing.
    return FontTable::isCustom(key_) && !QFileInfo(FontCubit::filePath(key_)).isFile();
}

void StyledFontFamilyField::showKey()
{
    const VeluLocalizations l10n;
    const bool missing = isFontMissing();
    missing_->setText(l10n.customFontMissing());
    missing_->setVisible(missing);
    change_->setLabel(missing ? l10n.import() : l10n.change());
    name_->setText(displayName(key_));
    // The system font and an empty key keep the default font. For other keys the default families
    // follow the chosen one, so glyphs it lacks still find a font.
    QFont font = defaultFont(14);
    if (key_ != FontTable::systemKey && !key_.isEmpty())
        font.setFamilies(QStringList{FontRegistry::family(key_)} << defaultFontFamilies());
    name_->setFont(font);
}

void StyledFontFamilyField::setFieldValue(const QVariant &value)
{
    key_ = value.toString();
    showKey();
}

void StyledFontFamilyField::pressed()
{
    // The file is looked for again at the press, so the action follows the disk even if the
    // button's label is out of date. Without a font holder the dialog opens instead.
    if (isFontMissing() && holders_.fonts)
        launch(importMissing(), QStringLiteral("importing the custom font"));
    else
        openDialog();
}

// Needs holders_.fonts to be set, which pressed() checks before starting it.
QCoro::Task<void> StyledFontFamilyField::importMissing()
{
    // The field can be destroyed while the import is awaited, so no member is touched afterwards
    // until this pointer is checked.
    QPointer<StyledFontFamilyField> self(this);
    std::optional<bool> imported;
    try {
        imported = co_await holders_.fonts->importFont();
    } catch (...) {
        Logger::error(QStringLiteral("importing the custom font failed"), std::current_exception());
        imported = false;
    }
    // Three outcomes: an empty result ends silently, false shows the failure toast, and true
    // selects the imported font. An exception was turned into false above.
    if (!self || !imported)
        co_return;
    if (!*imported) {
        StyledToast::fail(VeluLocalizations().importFail());
        co_return;
    }
    choose(FontTable::customKey);
}

void StyledFontFamilyField::openDialog()
{
    // The dialog's callback may run after the field is gone; the choice is then dropped.
    QPointer<StyledFontFamilyField> self(this);
    StyledDialog::show(FontFamilyDialog::dialog(holders_.fonts, holders_.profile, [self](QString key) {
        if (self)
            self->choose(key);
    }));
}

void StyledFontFamilyField::choose(const QString &key)
{
    // The key is set before didChange(), so that a listener reading fieldValue() gets the new one.
    // The profile is updated before the page refresh, which is meant to show the stored font.
    key_ = key;
    showKey();
    didChange();
    if (holders_.profile)
        holders_.profile->updateDesktopSetting([&key](DesktopSetting &setting) { setting.fontFamily = key; });
    if (holders_.refreshPage)
        holders_.refreshPage();
    StyledToast::success(VeluLocalizations().updateSuccess());
}

void StyledFontFamilyField::retranslate()
{
    const VeluLocalizations l10n;
    label_->setText(l10n.fontFamily());
    // The name, the note and the button label are translated too, and showKey() sets all three.
    showKey();
}

void StyledFontFamilyField::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
