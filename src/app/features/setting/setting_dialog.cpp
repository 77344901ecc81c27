/*
 * Builds the settings dialog: a column of five tab buttons beside a sliding stack of five views,
 * each filled by its own build method. The fields start from copy_, a snapshot of the profile
 * taken on construction, and a change is stored as soon as it is made, mainly through store, which
 * updates the profile and can refresh the page and show a toast. Translated texts are set by
 * callbacks that the build methods register with tr; retranslateAll runs them once at the end of
 * construction and again on a change of language. Signing out and the update check are coroutines
 * that must cope with the dialog closing while they wait.
 */
#include "app/features/setting/setting_dialog.h"

#include "app/core/di/injector.h"
#include "app/core/di/ui_factories.h"
#include "app/core/global/application_info.h"
#include "app/core/global/global.h"
#include "app/core/localization/language_change.h"
#include "app/core/localization/locale_cubit.h"
#include "app/core/platform/platform_layers.h"
#include "app/core/platform/platform_os.h"
#include "app/core/platform/window_manager.h"
#include "app/core/state/async.h"
#include "app/core/state/binding.h"
#include "app/core/theme/theme_application.h"
#include "app/core/theme/theme_cubit.h"
#include "app/core/vendor/vendor_cubit.h"
#include "app/features/auth/bloc/authentication_bloc.h"
#include "app/features/auth/widgets/delete_account_dialog.h"
#include "app/features/font/bloc/font_cubit.h"
#include "app/features/font/styled_font_family_field.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/features/setting/setting_tab_widgets.h"
#include "app/features/setting/widgets/styled_editor_background_field.h"
#include "app/features/sync/bloc/sync_cubit.h"
#include "app/features/writing/bloc/writing_bloc.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/glyph.h"
#include "app/widgets/button/glyph_label.h"
#include "app/widgets/button/loading_elevated_button.h"
#include "app/widgets/button/loading_text_button.h"
#include "app/widgets/button/styled_elevated_button.h"
#include "app/widgets/dialog/legal_dialogs.h"
#include "app/widgets/form/form.h"
#include "app/widgets/form/styled_slider_field.h"
#include "app/widgets/form/styled_switch_field.h"
#include "app/widgets/form/styled_text_field.h"
#include "app/widgets/form/styled_toggle_field.h"
#include "app/widgets/overlay/dialog_title.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "app/widgets/overlay/styled_loading.h"
#include "app/widgets/overlay/styled_toast.h"
#include "core/utils/helper.h"
#include "core/utils/logger.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString routeWriting = QStringLiteral("/writing");
const QString routeCardFloat = QStringLiteral("/slip-box/card-float");

// The stored values of the editor tab's choices, in the order they are shown.
const QStringList fontSizeValues{QStringLiteral("small"), QStringLiteral("medium"), QStringLiteral("large"),
                                 QStringLiteral("extraLarge"), QStringLiteral("custom")};
// The number of a toggle's option is an index into these lists, so their order must match the
// labels set in the tr callbacks. Index 1 stores "wide" here, and the second label there is
// l10n.wide().
const QStringList editorWidthValues{QStringLiteral("default"), QStringLiteral("wide"), QStringLiteral("full")};
const QStringList routeValues{routeWriting, routeCardFloat};
const QStringList closeBehaviorValues{QStringLiteral("close"), QStringLiteral("tray")};

// Gives null for a type that is not registered, so the caller can treat it as optional. The object
// stays the injector's; callers only borrow it.
template <class T>
T *registered()
{
    return injector.isRegistered<T>() ? &injector.get<T>() : nullptr;
}

QLabel *plainLabel(const QString &name, int pixelSize, bool bold = false)
{
    auto *label = new QLabel;
    label->setObjectName(name);
    // As plain text, a name or translation that contains markup is shown as it stands. The label
    // has no parent yet; it gets one from the layout it is added to.
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    label->setFont(f);
    return label;
}

// A column that scrolls by itself, with room at its end.
QWidget *scrollingColumn(const QString &name, QVBoxLayout *&column)
{
    // Returns the scroll area for the stack and hands out the inner column through the reference,
    // for the caller to fill. The content widget becomes the area's own, so the column lives as
    // long as the view.
    auto *area = new QScrollArea;
    area->setObjectName(name);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    column = new QVBoxLayout(content);
    // Narrow side margins: the editor tab's widest row (the five font sizes and the
    // custom size beside them) needs nearly all of the dialog's width.
    column->setContentsMargins(16, 24, 16, 24);
    column->setSpacing(0);
    area->setWidget(content);
    return area;
}

}  // namespace

SettingDialogHolders SettingDialogHolders::registered()
{
    // The first four holders are required and fetched directly. Sync, vendor and fonts may be
    // null, and the code that uses them checks for that.
    SettingDialogHolders h;
    h.profile = &injector.get<ProfileCubit>();
    h.theme = &injector.get<ThemeCubit>();
    h.locale = &injector.get<LocaleCubit>();
    h.auth = &injector.get<AuthenticationBloc>();
    // The leading :: picks the helper template of this file. Inside this method the bare name
    // would find the static member function that is running.
    h.sync = ::registered<SyncCubit>();
    h.vendor = ::registered<VendorCubit>();
    h.fonts = ::registered<FontCubit>();
    WritingBloc *writing = ::registered<WritingBloc>();
    // The callback is set even without a writing bloc and then does nothing, so users of these
    // holders need no case of their own for it.
    h.refreshPage = [writing] {
        if (writing)
            writing->add(PageRefreshed{});
    };
    return h;
}

SettingWorkingCopy SettingWorkingCopy::of(const Profile &profile)
{
    // A profile without desktop settings reads as the default settings.
    const DesktopSetting s = ProfileCubit::desktopSettingOf(profile);
    SettingWorkingCopy c;
    c.fontSize = s.fontSize;
    c.fontFamily = s.fontFamily;
    c.editorWidth = s.editorWidth;
    c.editorBackground = s.editorBackground;
    c.isAutoIndent = s.isAutoIndent;
    c.isWordCountIncludeToken = s.isWordCountIncludeToken;
    // The profile keeps milliseconds and the field shows minutes; onSnapshotEdited converts back
    // when it stores.
    c.snapshotInterval = SettingDialog::minutesOf(s.snapshotInterval);
    c.customFontSize = s.customFontSize;
    c.enableCardFloatWindowClipboardWatcher = s.enableCardFloatWindowClipboardWatcher;
    // An empty route is read as the writing page, so that the toggle in the system tab finds an
    // option to mark.
    c.defaultRoute = s.defaultRoute.isEmpty() ? routeWriting : s.defaultRoute;
    c.defaultCloseBehavior = s.defaultCloseBehavior;
    c.enableAlwaysOnTop = s.enableAlwaysOnTop;
    c.windowOpacity = s.windowOpacity;
    c.isFollowSystemTheme = profile.isFollowSystemTheme;
    return c;
}

// The division drops a started minute, and the result is raised to the minimum if it lies below:
// 150000 gives 2 minutes, or the minimum if that is larger.
qint64 SettingDialog::minutesOf(qint64 milliseconds)
{
    return std::max<qint64>(minSnapshotMinutes, milliseconds / 60000);
}

SettingDialog::SettingDialog(QWidget *parent) : SettingDialog(SettingDialogHolders::registered(), parent) {}

// The profile holder must not be null, since the working copy is read from it at once. That read
// goes through holders_, as the parameter has been moved from, so holders_ has to be initialised
// before copy_.
SettingDialog::SettingDialog(SettingDialogHolders holders, QWidget *parent)
    : StyledDialog(VeluLocalizations().setting(), new Form, {.padding = {16, 24, 16, 24}, .maxWidth = 780, .maxHeight = 640}, parent),
      holders_(std::move(holders)), copy_(SettingWorkingCopy::of(holders_.profile->state()))
{
    setObjectName(QStringLiteral("settingDialog"));
    // The cast relies on the child being the Form handed to StyledDialog above. Fields made later
    // are registered with it, which lets validate reach them.
    form_ = static_cast<Form *>(child());
    form_->setObjectName(QStringLiteral("settingForm"));
    form_->column()->setContentsMargins(0, 0, 0, 0);

    auto *row = new QWidget;
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(12);

    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("settingTabBar"));
    auto *barLayout = new QVBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(4);
    auto *group = new QButtonGroup(bar);
    const QString glyphs[] = {Glyphs::edit, QStringLiteral("card_float"), Glyphs::settings, QStringLiteral("account"),
                              Glyphs::info};
    // The loop index is the id of the button, the place in tabs_ and the page number in the stack.
    // The glyphs, the names and labels in buildTab and the views added below all have to keep the
    // same order.
    for (int i = 0; i < 5; ++i) {
        auto *tab = static_cast<QAbstractButton *>(buildTab(i, glyphs[i]));
        group->addButton(tab, i);
        barLayout->addWidget(tab);
    }
    barLayout->addStretch(1);
    rowLayout->addWidget(bar);

    views_ = new SlidingStack;
    views_->setObjectName(QStringLiteral("settingTabView"));
    views_->addWidget(tabViewContainer(buildEditorView()));
    views_->addWidget(tabViewContainer(buildSlipBoxView()));
    views_->addWidget(tabViewContainer(buildSystemView()));
    views_->addWidget(tabViewContainer(buildAccountView()));
    views_->addWidget(tabViewContainer(buildAboutView()));
    rowLayout->addWidget(views_, 1);
    form_->column()->addWidget(row, 1);

    connect(group, &QButtonGroup::idClicked, this, [this](int index) { selectTab(index); });
    // Needs both the buttons and the views, so it comes after they are built.
    selectTab(0);

    onLanguageChange(this, [this] { retranslateAll(); });
    // The tabs and toggles were made with empty texts and get their first real ones here.
    retranslateAll();
}

SettingDialog::~SettingDialog() = default;

QAbstractButton *SettingDialog::tab(int index) const
{
    return index >= 0 && index < int(tabs_.size()) ? tabs_[size_t(index)] : nullptr;
}

int SettingDialog::currentTab() const { return views_->currentIndex(); }

// Sets the checked state of all buttons itself, so a call from code marks the right tab just as a
// click does. An index without a tab changes nothing.
void SettingDialog::selectTab(int index)
{
    if (index < 0 || index >= int(tabs_.size()))
        return;
    for (size_t i = 0; i < tabs_.size(); ++i)
        tabs_[i]->setChecked(int(i) == index);
    // The constructor makes views_ a SlidingStack, which is what this cast depends on.
    static_cast<SlidingStack *>(views_)->slideTo(index);
}

// Only keeps the callback and does not run it. The callbacks hold plain pointers to widgets, so a
// widget named in one must live as long as the dialog.
void SettingDialog::tr(std::function<void()> setText) { texts_.push_back(std::move(setText)); }

void SettingDialog::retranslateAll()
{
    titleWidget()->setTitle(VeluLocalizations().setting());
    for (const auto &setText : texts_)
        setText();
}

QWidget *SettingDialog::buildTab(int index, const QString &glyph)
{
    auto *tab = new SettingTabButton(glyph);
    static const char *const names[] = {"editorTab", "slipBoxTab", "systemTab", "accountTab", "aboutTab"};
    // There is no bounds check: the index must be 0 to 4, as the constructor's loop passes it.
    tab->setObjectName(QString::fromLatin1(names[index]));
    // The labels are read anew on each run, so they come in the language that is current then.
    tr([tab, index] {
        const VeluLocalizations l10n;
        const QString labels[] = {l10n.editor(), l10n.slipBox(), l10n.system(), l10n.account(), l10n.about()};
        tab->setText(labels[index]);
    });
    // The place in the list is the order of the calls, so buildTab has to be called with rising
    // indexes for tabs_[i] to be tab i.
    tabs_.push_back(tab);
    return tab;
}

QWidget *SettingDialog::tabViewContainer(QWidget *view)
{
    auto *panel = new TintedPanel(16);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    return panel;
}

// The common way from a field to the profile. The update comes first, so that the page refreshed
// after it can read the new value. copy_ is left alone: a field that needs its later value has to
// write it there itself.
void SettingDialog::store(const std::function<void(DesktopSetting &)> &change, bool refresh, bool toast)
{
    holders_.profile->updateDesktopSetting(change, true);
    // Holders passed in by a caller may come without a refresh callback, hence the second
    // condition.
    if (refresh && holders_.refreshPage)
        holders_.refreshPage();
    if (toast)
        StyledToast::success(VeluLocalizations().updateSuccess());
}

// ---- editor -------------------------------------------------------------------------

QWidget *SettingDialog::buildEditorView()
{
    QVBoxLayout *column = nullptr;
    QWidget *view = scrollingColumn(QStringLiteral("editorView"), column);
    // Each field is made with its label: a label made empty stays hidden.
    const VeluLocalizations l10n;

    // The font family and the editor background store by themselves.
    if (holders_.fonts) {
        // Made only when a font holder was given, so without one the tab starts with the font
        // size.
        auto *family = new StyledFontFamilyField(
            copy_.fontFamily, FontFamilyFieldHolders{.fonts = holders_.fonts,
                                                     .profile = holders_.profile,
                                                     .refreshPage = holders_.refreshPage});
        form_->registerField(family);
        column->addWidget(family);
    }

    // Font size, and beside it the custom size while "custom" is the profile's size.
    auto *sizeRow = new QHBoxLayout;
    sizeRow->setSpacing(12);
    // The five empty strings only reserve the options; their labels come from the tr callback
    // below. A stored size that is not in fontSizeValues gives the index -1, which belongs to no
    // option.
    auto *fontSize = new StyledToggleField(
        QStringLiteral("fontSize"), {.label = l10n.fontSize(),
                                     .options = QStringList(5, QString()),
                                     .initialValue = int(fontSizeValues.indexOf(copy_.fontSize)),
                                     .optionWidth = 60,
                                     .onChanged = [this](int i) {
                                         const QString value = fontSizeValues.value(i);
                                         store([value](DesktopSetting &s) { s.fontSize = value; }, true);
                                     }});
    form_->registerField(fontSize);
    sizeRow->addWidget(fontSize, 0, Qt::AlignTop);
    // The number of divisions equals the width of the range, which makes one step one point. A
    // range of 10 to 40, for example, would have 30 steps. The value is stored when the drag ends,
    // not while it moves.
    customFontSize_ = new StyledSliderField(QStringLiteral("customFontSize"),
                                            {.label = l10n.custom(),
                                             .initialValue = double(copy_.customFontSize),
                                             .minimum = DesktopSetting::minCustomFontSize,
                                             .maximum = DesktopSetting::maxCustomFontSize,
                                             .divisions = DesktopSetting::maxCustomFontSize - DesktopSetting::minCustomFontSize,
                                             .onChangeEnd = [this](double value) {
                                                 const int points = int(std::floor(value));
                                                 // Kept in the copy as well, because the binding
                                                 // below sets the slider from it when the slider
                                                 // comes back. Without this line it would return to
                                                 // the size from when the dialog was opened.
                                                 copy_.customFontSize = points;
                                                 store([points](DesktopSetting &s) { s.customFontSize = points; }, true);
                                             },
                                             .width = 250,
                                             .insets = defaultFieldInsets()});
    form_->registerField(customFontSize_);
    sizeRow->addWidget(customFontSize_, 0, Qt::AlignTop);
    sizeRow->addStretch(1);
    column->addLayout(sizeRow);
    StyledSliderField *slider = customFontSize_;
    // Shows the slider only while the profile's size is "custom", so choosing another size in the
    // toggle hides it as soon as the profile changes.
    bindState(holders_.profile, slider, [this, slider](const Profile &p) {
        // The value is set only on the way from hidden to shown, which leaves a visible slider
        // alone while the user works on it. isVisibleTo does not depend on the dialog being on
        // screen already.
        const bool custom = ProfileCubit::desktopSettingOf(p).fontSize == QLatin1String("custom");
        if (custom && !slider->isVisibleTo(this))
            slider->setFieldValue(copy_.customFontSize);
        slider->setVisible(custom);
    });

    auto *width = new StyledToggleField(
        QStringLiteral("editorWidth"), {.label = l10n.editorWidth(),
                                        .options = QStringList(3, QString()),
                                        .initialValue = int(editorWidthValues.indexOf(copy_.editorWidth)),
                                        .optionWidth = 60,
                                        .onChanged = [this](int i) {
                                            const QString value = editorWidthValues.value(i);
                                            store([value](DesktopSetting &s) { s.editorWidth = value; }, true);
                                        }});
    form_->registerField(width);
    column->addWidget(width);
    // This field gets the profile holder itself instead of a change callback, and it is registered
    // with the form like the others.
    auto *background = new StyledEditorBackgroundField(copy_.editorBackground, holders_.profile);
    form_->registerField(background);
    column->addWidget(background);

    // Makes a yes or no switch for one flag of the desktop setting. The setter is copied into the
    // callbacks, as they run long after this method has returned. Each switch made here refreshes
    // the page after storing.
    const auto yesNoSwitch = [this](const QString &name, const QString &label, bool initial,
                                    std::function<void(DesktopSetting &, bool)> set) {
        auto *field = new StyledSwitchField(name, {.label = label,
                                                   .initialValue = initial,
                                                   .onChanged = [this, set](bool on) {
                                                       store([set, on](DesktopSetting &s) { set(s, on); }, true);
                                                   },
                                                   .width = 56});
        form_->registerField(field);
        return field;
    };
    auto *indent = yesNoSwitch(QStringLiteral("autoIndent"), l10n.isAutoIndent(), copy_.isAutoIndent,
                               [](DesktopSetting &s, bool on) { s.isAutoIndent = on; });
    column->addWidget(indent);
    auto *tokens = yesNoSwitch(QStringLiteral("isWordCountIncludeToken"), l10n.isWordCountIncludeToken(),
                               copy_.isWordCountIncludeToken,
                               [](DesktopSetting &s, bool on) { s.isWordCountIncludeToken = on; });
    column->addWidget(tokens);

    // A number outside the range is refused with the whole range, whichever bound it passed.
    const QString snapshotRange =
        FormMessages::range(minSnapshotMinutes, maxSnapshotMinutes);
    // The field works in minutes, as copy_ does. Empty text, text that is no number and a number
    // beyond either bound each have their own validator, and both bounds share one message.
    snapshot_ = new StyledTextField(
        QStringLiteral("snapshotInterval"),
        {.label = l10n.snapshotInterval(),
         .hint = l10n.snapshotIntervalHelp(),
         .initialValue = QString::number(copy_.snapshotInterval),
         .validator = Validators::compose({Validators::required(l10n.requiredField()),
                                           Validators::min(minSnapshotMinutes, snapshotRange),
                                           Validators::numeric(l10n.numeric()),
                                           Validators::max(double(maxSnapshotMinutes), snapshotRange)}),
         .keyboardType = KeyboardType::number,
         .suffixText = l10n.minutes(),
         .inputFormatters = {InputFormatter::digitsOnly()},
         .maxWidth = 120});
    form_->registerField(snapshot_);
    column->addWidget(snapshot_);
    // textEdited is emitted for typing only, so text set by code is not stored as if the user had
    // entered it.
    connect(snapshot_->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &text) { onSnapshotEdited(text); });
    column->addStretch(1);

    // Uses its own VeluLocalizations instead of the one above, which was made when the view was
    // built. The options keep the order of fontSizeValues and editorWidthValues.
    tr([fontSize, width, indent, tokens, this] {
        const VeluLocalizations l10n;
        fontSize->label()->setText(l10n.fontSize());
        fontSize->setOptions({l10n.small(), l10n.medium(), l10n.large(), l10n.extraLarge(), l10n.custom()});
        customFontSize_->label()->setText(l10n.custom());
        width->label()->setText(l10n.editorWidth());
        width->setOptions({l10n.defaultString(), l10n.wide(), l10n.fullWidth()});
        indent->label()->setText(l10n.isAutoIndent());
        indent->setTexts(l10n.yes(), l10n.no());
        tokens->label()->setText(l10n.isWordCountIncludeToken());
        tokens->setTexts(l10n.yes(), l10n.no());
        snapshot_->label()->setText(l10n.snapshotInterval());
        snapshot_->lineEdit()->setPlaceholderText(l10n.snapshotIntervalHelp());
        if (snapshot_->suffix())
            snapshot_->suffix()->setText(l10n.minutes());
        // A message already shown follows the language too.
        if (!snapshot_->errorText().isEmpty())
            form_->validate();
    });
    return view;
}

// Runs on each keystroke, so every valid number on the way is stored: where 3 is within the range,
// typing 30 stores first 3 and then 30 minutes. Text that fails leaves the last stored number in
// the profile.
void SettingDialog::onSnapshotEdited(const QString &text)
{
    if (!form_->validate())
        return;
    bool ok = false;
    // Digits too long for 64 bits make the conversion fail and clear ok, so they are turned away
    // below and not stored as 0.
    qint64 minutes = text.toLongLong(&ok);
    // The validators refused every value out of range; none is ever stored.
    if (!ok || minutes < minSnapshotMinutes || minutes > maxSnapshotMinutes)
        return;
    // 30 minutes become 1800000, which minutesOf turns back into 30 the next time the dialog
    // opens.
    const qint64 milliseconds = minutes * 60000;
    store([milliseconds](DesktopSetting &s) { s.snapshotInterval = milliseconds; }, true);
}

// ---- slip box -----------------------------------------------------------------------

QWidget *SettingDialog::buildSlipBoxView()
{
    QVBoxLayout *column = nullptr;
    QWidget *view = scrollingColumn(QStringLiteral("slipBoxView"), column);
    const VeluLocalizations l10n;
    auto *watcher = new StyledSwitchField(
        QStringLiteral("enableCardFloatWindowClipboardWatcher"),
        {.label = l10n.clipboardWatcher(),
         .initialValue = copy_.enableCardFloatWindowClipboardWatcher,
         .onChanged = [this](bool on) {
             // Stored without refreshing the page, unlike the switches of the editor tab.
             store([on](DesktopSetting &s) { s.enableCardFloatWindowClipboardWatcher = on; }, false);
         },
         .width = 62});
    form_->registerField(watcher);
    column->addWidget(watcher);
    column->addStretch(1);
    tr([watcher] {
        const VeluLocalizations l10n;
        // The label names the window in brackets behind the setting. The shorter one given on
        // construction is replaced when the callbacks first run.
        watcher->label()->setText(l10n.clipboardWatcher() + QStringLiteral("(") + l10n.cardFloatWindow() +
                                  QStringLiteral(")"));
        watcher->setTexts(l10n.on(), l10n.off());
    });
    return view;
}

// ---- system -------------------------------------------------------------------------

QWidget *SettingDialog::buildSystemView()
{
    QVBoxLayout *column = nullptr;
    QWidget *view = scrollingColumn(QStringLiteral("systemView"), column);
    const VeluLocalizations l10n;

    // Option 0 stores "/writing" and option 1 "/slip-box/card-float", in the order of routeValues,
    // and the labels set below follow it.
    auto *route = new StyledToggleField(
        QStringLiteral("defaultRoute"), {.label = l10n.defaultRoute(),
                                         .options = QStringList(2, QString()),
                                         .initialValue = int(routeValues.indexOf(copy_.defaultRoute)),
                                         .optionWidth = 100,
                                         .onChanged = [this](int i) {
                                             const QString value = routeValues.value(i);
                                             store([value](DesktopSetting &s) { s.defaultRoute = value; }, false);
                                         }});
    form_->registerField(route);
    column->addWidget(route);

    // Option 0 stores "close" and is labelled with exitApp, option 1 stores "tray" and is labelled
    // with setTray.
    auto *close = new StyledToggleField(
        QStringLiteral("defaultCloseBehavior"),
        {.label = l10n.defaultCloseBehavior(),
         .options = QStringList(2, QString()),
         .initialValue = int(closeBehaviorValues.indexOf(copy_.defaultCloseBehavior)),
         .optionWidth = 100,
         .onChanged = [this](int i) {
             const QString value = closeBehaviorValues.value(i);
             store([value](DesktopSetting &s) { s.defaultCloseBehavior = value; }, false);
         }});
    form_->registerField(close);
    column->addWidget(close);

    // Has a handler of its own because the open window must follow the switch too, not just the
    // profile.
    auto *onTop = new StyledSwitchField(QStringLiteral("enableAlwaysOnTop"),
                                        {.label = l10n.alwaysOnTop(),
                                         .initialValue = copy_.enableAlwaysOnTop,
                                         .onChanged = [this](bool on) { onAlwaysOnTop(on); },
                                         .width = 62});
    form_->registerField(onTop);
    column->addWidget(onTop);

    auto *opacity = new StyledSliderField(QStringLiteral("windowOpacity"),
                                          {.label = l10n.opacityModeValue(),
                                           .initialValue = double(copy_.windowOpacity),
                                           .minimum = DesktopSetting::minWindowOpacity,
                                           .maximum = DesktopSetting::maxWindowOpacity,
                                           .divisions = DesktopSetting::maxWindowOpacity - DesktopSetting::minWindowOpacity,
                                           .onChangeEnd = [this](double value) {
                                               // The fraction is cut off, so 72.8 is stored as 72.
                                               // Nothing here changes the open window, which is why
                                               // the note below tells the user about a restart.
                                               const int percent = int(std::floor(value));
                                               store([percent](DesktopSetting &s) { s.windowOpacity = percent; },
                                                     false);
                                           },
                                           .width = 300,
                                           .insets = {0, 0, 0, 8}});
    form_->registerField(opacity);
    column->addWidget(opacity);
    QLabel *note = plainLabel(QStringLiteral("windowOpacityNote"), 12);
    note->setWordWrap(true);
    column->addWidget(note);
    // The gap that parts two fields comes after the note, so the note stays close to the slider it
    // explains.
    column->addSpacing(styledFieldGap);

    // This flag comes from the profile itself and not from its desktop setting, so it is stored by
    // onFollowSystemTheme and not through store.
    auto *follow = new StyledSwitchField(QStringLiteral("isFollowSystemTheme"),
                                         {.label = l10n.isFollowSystemTheme(),
                                          .initialValue = copy_.isFollowSystemTheme,
                                          .onChanged = [this](bool on) { onFollowSystemTheme(on); },
                                          .width = 56});
    form_->registerField(follow);
    column->addWidget(follow);

    // On means Chinese. The start value comes from the locale holder, so it shows the language in
    // use. The two texts on the switch are the same in either language, and only the label is set
    // again below.
    auto *language = new StyledSwitchField(
        QStringLiteral("lanuage"),
        {.label = l10n.lanuage(),
         .initialValue = holders_.locale->state().locale.languageCode == QLatin1String("zh"),
         .onChanged = [this](bool on) { onLanguage(on); },
         .onText = QStringLiteral("中"),
         .offText = QStringLiteral("EN"),
         .width = 56});
    form_->registerField(language);
    column->addWidget(language);
    column->addStretch(1);

    tr([route, close, onTop, opacity, note, follow, language] {
        const VeluLocalizations l10n;
        route->label()->setText(l10n.defaultRoute());
        route->setOptions({l10n.writing(), l10n.cardFloatWindow()});
        close->label()->setText(l10n.defaultCloseBehavior());
        close->setOptions({l10n.exitApp(), l10n.setTray()});
        onTop->label()->setText(l10n.alwaysOnTop());
        onTop->setTexts(l10n.on(), l10n.off());
        opacity->label()->setText(l10n.opacityModeValue());
        note->setText(l10n.windowOpacityHelp() + QStringLiteral("*") + l10n.restartToTakeEffect());
        follow->label()->setText(l10n.isFollowSystemTheme());
        follow->setTexts(l10n.yes(), l10n.no());
        language->label()->setText(l10n.lanuage());
    });
    return view;
}

void SettingDialog::onAlwaysOnTop(bool on)
{
    // The toast is turned off here and shown at the end instead, after the window has been told as
    // well.
    store([on](DesktopSetting &s) { s.enableAlwaysOnTop = on; }, false, false);
    try {
        // Without a window manager there is nothing to tell: the setting is stored and the success
        // toast still appears.
        if (WindowManager *window = PlatformLayers::get().windowManager.get())
            window->setAlwaysOnTop(on);
    } catch (...) {
        // The setting is kept; only the window did not follow, and nothing is claimed.
        Logger::error(QStringLiteral("setting the window's always-on-top state failed"), std::current_exception());
        return;
    }
    StyledToast::success(VeluLocalizations().updateSuccess());
}

void SettingDialog::onFollowSystemTheme(bool on)
{
    // Starts from the profile as it is now and not from copy_, so settings changed since the
    // dialog opened are kept when the whole profile is written back.
    Profile profile = holders_.profile->state();
    profile.isFollowSystemTheme = on;
    holders_.profile->updateProfile(ProfileParams{.profile = std::move(profile), .isSyncDesktopSetting = false});
    // Switching on applies the system's theme at once. Switching off only stores the flag and
    // leaves the present theme in place.
    if (on)
        holders_.theme->followSystemTheme();
    StyledToast::success(VeluLocalizations().updateSuccess());
}

// Changes no text of the dialog itself; those follow through the language callback registered in
// the constructor.
void SettingDialog::onLanguage(bool chinese)
{
    holders_.locale->chooseLocale(chinese ? QStringLiteral("zh_CN") : QStringLiteral("en_US"));
    StyledToast::success(VeluLocalizations().updateSuccess());
}

// ---- account ------------------------------------------------------------------------

QWidget *SettingDialog::buildAccountView()
{
    QVBoxLayout *column = nullptr;
    QWidget *view = scrollingColumn(QStringLiteral("accountView"), column);
    const ThemeTokens &t = currentTokens();
    auto *icon = new GlyphLabel(QStringLiteral("logout"), &ThemeTokens::onAccent, 16);
    logout_ = new LoadingElevatedButton([this] { onLogoutPressed(); }, {.prefixIcon = icon,
                                                                       .width = 120,
                                                                       .height = 40,
                                                                       .borderRadius = 6,
                                                                       .colorRole = &ThemeTokens::dangerFill});
    logout_->setObjectName(QStringLiteral("logoutButton"));
    column->addWidget(logout_, 0, Qt::AlignLeft);
    column->addSpacing(16);
    // The button takes a colour value, fixed at this moment, while the sign-out button above is
    // given a pointer to a theme token. The dialog for deleting the account is made anew on each
    // click.
    auto *remove = LoadingTextButton::withText(
        [] { StyledDialog::show(new DeleteAccountDialog); }, VeluLocalizations().deleteAccount(), 14, t.danger);
    remove->setObjectName(QStringLiteral("deleteAccountButton"));
    // Its warning colour is the look's: a change of look repaints it.
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, remove, [remove] {
        // HexArgb writes the alpha too, in the form #AARRGGBB that style sheets read. The short
        // form of the name would drop it and make a translucent colour solid.
        if (QLabel *label = remove->label())
            label->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                     .arg(currentTokens().danger.name(QColor::HexArgb)));
    });
    column->addWidget(remove, 0, Qt::AlignLeft);
    column->addStretch(1);
    LoadingElevatedButton *logout = logout_;
    tr([logout, remove] {
        const VeluLocalizations l10n;
        logout->setLabel(l10n.logout());
        if (remove->label())
            remove->label()->setText(l10n.deleteAccount());
        // The new text can be longer or shorter, so the layout has to ask for the button's size
        // again.
        remove->updateGeometry();
    });
    return view;
}

// Offline, the button goes back to rest and nothing is signed out. Online, this code does not stop
// it again, because the flow ends by asking for the logout.
void SettingDialog::onLogoutPressed()
{
    logout_->start();
    if (!Global::isOnline) {
        logout_->stop();
        StyledToast::info(VeluLocalizations().deviceOffline());
        return;
    }
    launch(logoutFlow(), QStringLiteral("signing out"));
}

QCoro::Task<void> SettingDialog::logoutFlow()
{
    // The holders outlive the dialog: once begun, the sign-out completes locally whatever
    // the server answers or throws, and also when the dialog closed meanwhile.
    AuthenticationBloc *auth = holders_.auth;
    // Both holders are copied into the coroutine before its first wait. The dialog may be gone
    // afterwards, so nothing below may read a member or use this.
    SyncCubit *sync = holders_.sync;
    const DataResponse<bool> signedOut = co_await guarded(auth->logout());
    if (AuthenticationBloc::signedOutWithoutTheService(signedOut))
        StyledToast::info(VeluLocalizations().logoutKeptUnsentEdits());
    if (sync) {
        // A failure to stop the schedule is only logged, so that it cannot keep the logout event
        // below from being sent.
        try {
            co_await sync->stopScheduleSync();
        } catch (...) {
            Logger::error(QStringLiteral("stopping the sync schedule failed"), std::current_exception());
        }
    }
    // Comes last, after the schedule has been stopped, so no scheduled sync is left to start
    // during the change to the signed-out state.
    auth->add(AuthenticationLogoutRequested{});
}

// ---- about --------------------------------------------------------------------------

QWidget *SettingDialog::buildAboutView()
{
    QVBoxLayout *column = nullptr;
    QWidget *view = scrollingColumn(QStringLiteral("aboutView"), column);
    auto *logo = new QLabel;
    logo->setObjectName(QStringLiteral("aboutLogo"));
    logo->setFixedSize(72, 72);
    // Scales the picture to the fixed 72 by 72 whatever its own size, so an image that is not
    // square would be stretched.
    logo->setScaledContents(true);
    logo->setPixmap(QPixmap(QStringLiteral(":/assets/imgs/logo.png")));
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addWidget(new ThinDivider(32));
    QLabel *name = plainLabel(QStringLiteral("aboutProductName"), 20, true);
    // The product name and the version are the same in every language, so they are set once and
    // have no tr callback.
    name->setText(ApplicationInfo::productName());
    column->addWidget(name, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    QLabel *version = plainLabel(QStringLiteral("aboutVersion"), 14);
    version->setText(QStringLiteral("V") + Global::appVersion);
    column->addWidget(version, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    QLabel *rights = plainLabel(QStringLiteral("aboutRights"), 12);
    rights->setAlignment(Qt::AlignHCenter);
    rights->setWordWrap(true);
    column->addWidget(rights);
    column->addWidget(new ThinDivider(32));
    // Adds one row that opens a legal text. It takes a function that makes the dialog, so each
    // click shows a new one, and a pointer to the method that gives the label, so the tr callback
    // can call it on a fresh VeluLocalizations. The row starts without text.
    const auto legalRow = [this, column](const QString &name, std::function<QWidget *()> dialog,
                                         QString (VeluLocalizationsBase::*text)() const) {
        auto *icon = new GlyphLabel(QStringLiteral("chevron_right"), &ThemeTokens::iconColor, 14);
        icon->setObjectName(QStringLiteral("legalRowIcon"));
        auto *row = new SettingEntry(QString(), [dialog] { StyledDialog::show(dialog()); }, icon);
        row->setObjectName(name);
        QLabel *label = row->label;
        tr([label, text] { label->setText((VeluLocalizations().*text)()); });
        column->addWidget(row);
    };
    legalRow(QStringLiteral("privacyEntry"), [] { return PrivacyDialog::withShippedTexts(); },
             &VeluLocalizationsBase::privacy);
    legalRow(QStringLiteral("termsOfServiceEntry"), [] { return TOSDialog::withShippedTexts(); },
             &VeluLocalizationsBase::termsOfService);
    column->addWidget(new ThinDivider(32));
    // The button exists on Windows only, and so does its tr callback; checkUpdateNow asks for the
    // platform again before it does anything.
    if (PlatformOs::current().isWindows()) {
        auto *check = new StyledElevatedButton([this] { launch(checkUpdateNow(), QStringLiteral("checking for an update")); },
                                               VeluLocalizations().checkUpdate());
        check->setObjectName(QStringLiteral("checkUpdateButton"));
        column->addSpacing(16);
        column->addWidget(check, 0, Qt::AlignHCenter);
        checkUpdate_ = check;
        tr([check] { check->setLabel(VeluLocalizations().checkUpdate()); });
    }
    column->addStretch(1);
    tr([rights] {
        // Both values go into one arg call, which fills the markers in a single pass. In two
        // chained calls a product name containing %2 would itself be filled in.
        rights->setText(QStringLiteral("Copyright © %1. %2")
                            .arg(ApplicationInfo::productName(), VeluLocalizations().allRightsReserved()));
    });
    return view;
}

// Asks the vendor holder for the newest version and offers it if the installed one is older. Being
// offline, a failed answer, a missing version and one that cannot be compared each end it without
// a message to the user.
QCoro::Task<void> SettingDialog::checkUpdateNow()
{
    if (!PlatformOs::current().isWindows() || !holders_.vendor)
        co_return;
    // Taken before the first wait, since this may no longer be valid once the coroutine goes on.
    // It is checked after both waits.
    QPointer<SettingDialog> self(this);
    const bool online = co_await Helper::isConnected();
    if (!self || !online)
        co_return;
    VendorCubit *vendor = holders_.vendor;
    // Decides the release notes further down: exactly "zh_CN" takes updateContentCN, and any other
    // value takes updateContentEN.
    const QString locale = holders_.profile->state().locale;
    std::optional<DataResponse<QVariantMap>> answer;
    {
        // The block ends the loading display as soon as the answer is there, so it does not cover
        // the toast or dialog that follows. The answer is declared outside because it is needed
        // after the block.
        LoadingScope loading(VeluLocalizations().checkUpdate());
        answer = co_await vendor->checkUpdate();
    }
    if (!self || !answer->success || !answer->data)
        co_return;
    const QVariantMap update = *answer->data;
    const QString latest = update.value(QStringLiteral("version")).toString();
    if (latest.isEmpty())
        co_return;
    const QString installed = Global::appVersion;
    int order = 0;
    try {
        order = Helper::versionCompare(installed, latest);
    } catch (...) {
        Logger::error(QStringLiteral("the update check got an unreadable version"), std::current_exception());
        co_return;
    }
    // Only -1 goes on to the offer; it stands for an installed version older than the latest. With
    // 1.2.0 installed and 1.3.0 offered the dialog comes up, while an equal or newer installed
    // version gets the toast.
    if (order != -1) {
        StyledToast::success(VeluLocalizations().latestVersion());
        co_return;
    }
    // Offered even when the start-up check was told to skip this version.
    const QString notes =
        update.value(locale == QLatin1String("zh_CN") ? QStringLiteral("updateContentCN") : QStringLiteral("updateContentEN"))
            .toString();
    const QString url = update.value(QStringLiteral("windowsDownloadUrl")).toString();
    // The factory may give no dialog, and then the check ends without showing anything.
    if (QWidget *dialog = UiFactories::updateDialog.make(latest, notes, url))
        StyledDialog::show(dialog);
}
