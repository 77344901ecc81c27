/*
 * Builds a side panel that shows the user name, rows that open the settings dialog or a web page,
 * a theme switch, and a footer with product name and version. The constructor lays everything out
 * and then connects it. Row labels are kept with functions that produce their text, so a language
 * change only runs those functions again. Theme changes go in a circle: a click asks the theme
 * cubit for the other theme, and the cubit's new state moves the switch and repaints the panel.
 * Colours are read from the current tokens while painting.
 */
#include "app/features/setting/setting_panel.h"

#include "app/core/di/injector.h"
#include "app/core/global/application_info.h"
#include "app/core/global/global.h"
#include "app/core/localization/language_change.h"
#include "app/core/platform/platform_layers.h"
#include "app/core/platform/url_launcher.h"
#include "app/core/state/binding.h"
#include "app/core/theme/theme_application.h"
#include "app/core/theme/theme_cubit.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/features/setting/setting_dialog.h"
#include "app/features/setting/setting_tab_widgets.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/glyph.h"
#include "app/widgets/button/glyph_label.h"
#include "app/widgets/overlay/motion.h"
#include "app/widgets/overlay/open_link.h"
#include "app/widgets/overlay/soft_shadow.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "core/utils/build_config.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Strip at the left of the widget kept free for the shadow. It is added to the fixed width, used
// as the layout's left margin and skipped when the background box is drawn, so these places must
// agree.
constexpr int panelShadowMargin = 12;
constexpr qreal cornerRadius = 16;

// One line of text cut with an ellipsis where it does not fit.
class ElidedLine : public QWidget {
public:
    ElidedLine(int pixelSize, bool bold)
    {
        QFont f = font();
        f.setPixelSize(pixelSize);
        f.setBold(bold);
        setFont(f);
        // The ignored horizontal policy keeps a long text from widening the panel: the line takes
        // the width it is given and cuts the text to it.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // Must follow setFont(), since the height is taken from the metrics of the font just set.
        setFixedHeight(fontMetrics().height() + 4);
    }
    void setText(QString text)
    {
        text_ = std::move(text);
        update();
    }
    // Computed from the present width at each call, so a resize changes the result without the
    // stored text being touched.
    QString shown() const { return fontMetrics().elidedText(text_, Qt::ElideRight, width()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(currentTokens().textColor);
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shown());
    }

private:
    QString text_;
};

QUrl webAddress(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return url;
}

// An invalid address is ignored, so a row whose configured page was rejected by webAddress() does
// nothing when tapped.
void openPage(const QUrl &url)
{
    if (url.isValid())
        openLink(url);
}

}  // namespace

ThemeSwitch::ThemeSwitch(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("themeSwitch"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void ThemeSwitch::setDark(bool dark, bool animated)
{
    // The flag changes at once, while the knob may still be sliding. isDark() therefore tells the
    // target, not what the knob's position shows.
    dark_ = dark;
    const qreal target = dark ? 1.0 : 0.0;
    if (animated)
        Motion::animate(this, "knobPosition", knob_, target, 300, QEasingCurve::InOutCubic);
    else
        setKnobPosition(target);
    update();
}

void ThemeSwitch::setKnobPosition(qreal position)
{
    knob_ = position;
    update();
}

void ThemeSwitch::paintEvent(QPaintEvent *)
{
    const ThemeTokens &t = currentTokens();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(Qt::NoPen);
    p.setBrush(dark_ ? t.inkGrey : t.switchOff);
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const qreal d = track.height() - 4;
    // The knob keeps 2 pixels from the track at both ends. With a track 40 wide and 20 high, d is
    // 16 and the travel 40 - 4 - 16 = 20, so the knob's left edge runs from 2 to 22 and its right
    // edge ends at 38.
    const QRectF knob(track.left() + 2 + knob_ * (track.width() - 4 - d), track.top() + 2, d, d);
    p.setBrush(t.classicPrimary);
    p.drawEllipse(knob);
    // The icon is centred on the moving knob, but which icon is drawn follows dark_, so it changes
    // at the start of a slide.
    const QRect icon = QRectF(knob.center() - QPointF(8, 8), QSizeF(16, 16)).toRect();
    if (dark_)
        p.drawPixmap(icon, glyphPixmap(QStringLiteral("moon"), t.textColor, 16, devicePixelRatioF()));
    else
        p.drawPixmap(icon, glyphPixmap(QStringLiteral("sun"), t.accent, 16, devicePixelRatioF()));
}

SettingPanel::SettingPanel(QWidget *parent)
    : SettingPanel(&injector.get<ProfileCubit>(), &injector.get<ThemeCubit>(), parent)
{
}

// Both pointers must be valid. The profile is read here for the user name and not stored; the
// theme cubit is kept for the switch.
SettingPanel::SettingPanel(ProfileCubit *profile, ThemeCubit *theme, QWidget *parent)
    : QWidget(parent), theme_(theme)
{
    setObjectName(QStringLiteral("settingPanel"));
    setFixedWidth(panelWidth + panelShadowMargin);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(panelShadowMargin, 0, 0, 12);
    column->setSpacing(0);
    column->addSpacing(50);

    auto *name = new ElidedLine(18, true);
    name->setObjectName(QStringLiteral("panelUsername"));
    name->setText(profile->state().user.username);
    username_ = name;
    auto *nameRow = new QHBoxLayout;
    nameRow->setContentsMargins(16, 0, 16, 12);
    nameRow->addWidget(name);
    column->addLayout(nameRow);
    // On the panel's grey gradient a dark-look hairline would vanish: a full pixel there.
    column->addWidget(new ThinDivider(1, 16, 1.0));
    column->addSpacing(4);

    // The action captures nothing, so it does not touch the panel after dismiss() has closed the
    // open overlay.
    column->addWidget(entry(QStringLiteral("settingEntry"), Glyphs::settings, [] {
        StyledDialog::dismiss();
        StyledDialog::show(new SettingDialog);
    }));
    // Makes a new icon for each row, because a widget can sit in only one parent.
    const auto linkIcon = [] {
        auto *icon = new GlyphLabel(QStringLiteral("open_in_new"), &ThemeTokens::iconColor, 14);
        icon->setObjectName(QStringLiteral("webLinkIcon"));
        return icon;
    };
    column->addWidget(entry(QStringLiteral("feedbackEntry"), QStringLiteral("feedback"),
                            [] { openPage(feedbackPage()); }, linkIcon()));
    column->addWidget(entry(QStringLiteral("releaseNotesEntry"), QStringLiteral("history"),
                            [] { openPage(releaseNotesPage()); }, linkIcon()));
    column->addSpacing(4);
    column->addWidget(new ThinDivider(1, 16, 1.0));
    column->addSpacing(4);
    switch_ = new ThemeSwitch;
    // The row gets an empty action; the theme is changed through the switch's own clicked signal,
    // connected below.
    column->addWidget(entry(QStringLiteral("themeEntry"), QStringLiteral("sun"), {}, switch_));
    column->addStretch(1);

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(16, 0, 16, 0);
    auto *product = new QPushButton;
    product->setObjectName(QStringLiteral("panelProduct"));
    product->setFlat(true);
    product->setIcon(QIcon(QStringLiteral(":/assets/imgs/logo.png")));
    product->setIconSize({16, 16});
    product->setText(ApplicationInfo::productName());
    QFont productFont = product->font();
    productFont.setPixelSize(14);
    productFont.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    product->setFont(productFont);
    footer->addWidget(product);
    footer->addStretch(1);
    auto *version = new QLabel(QStringLiteral("V") + Global::appVersion);
    version->setObjectName(QStringLiteral("panelVersion"));
    // Plain text keeps the label from reading markup into the version string.
    version->setTextFormat(Qt::PlainText);
    QFont versionFont = version->font();
    versionFont.setPixelSize(14);
    version->setFont(versionFont);
    footer->addWidget(version);
    column->addLayout(footer);

    // The click does not move the knob itself. It only asks for the opposite theme, and the state
    // binding below moves the switch once the cubit reports it.
    connect(switch_, &QAbstractButton::clicked, this, [this] {
        theme_->changeTheme(switch_->isDark() ? AppThemes::light : AppThemes::dark);
    });
    // The first render places the switch; later changes slide it.
    switch_->setDark(theme_->state().isDark(), false);
    bindState(theme_, this, [this](const ThemeState &state) {
        // A state that keeps the same brightness must not start the slide again.
        if (state.isDark() != switch_->isDark())
            switch_->setDark(state.isDark(), true);
        update();
    });
    onLanguageChange(this, [this] { retranslate(); });
    // The rows are created without text, so this first call fills them. It has to come after the
    // entry() calls that add to texts_.
    retranslate();
}

// The name is both the object name and the source of the label, so it must end in "Entry".
// "themeEntry" gives "theme", which matches none of the comparisons and takes the final return; a
// new row without its own comparison would also be labelled as the theme.
QWidget *SettingPanel::entry(const QString &name, const QString &glyph, std::function<void()> onTap, QWidget *trailing)
{
    auto *row = new SettingEntry(glyph, std::move(onTap), trailing);
    row->setObjectName(name);
    const QString key = name.chopped(5);  // "settingEntry" -> "setting"
    texts_.append({row->label, [key] {
                       const VeluLocalizations l10n;
                       if (key == QLatin1String("setting")) return l10n.setting();
                       if (key == QLatin1String("feedback")) return l10n.feedback();
                       if (key == QLatin1String("releaseNotes")) return l10n.releaseNotes();
                       return l10n.theme();
                   }});
    return row;
}

void SettingPanel::retranslate()
{
    for (const auto &[label, text] : texts_)
        label->setText(text());
}

// The cast holds because the constructor stores an ElidedLine in username_.
QString SettingPanel::shownUsername() const { return static_cast<ElidedLine *>(username_)->shown(); }

QUrl SettingPanel::feedbackPage() { return webAddress(BuildConfig::current().feedbackUrl); }

QUrl SettingPanel::releaseNotesPage() { return webAddress(BuildConfig::current().releaseNotesUrl); }

QSize SettingPanel::sizeHint() const
{
    // As high as the parent, or as the global media size without one, but at least 480: a parent
    // of 400 gives 480, one of 900 gives 900.
    const int height = parentWidget() ? parentWidget()->height() : int(Global::mediaSize.height());
    return {panelWidth + panelShadowMargin, std::max(height, 480)};
}

void SettingPanel::paintEvent(QPaintEvent *)
{
    const ThemeTokens &t = currentTokens();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(panelShadowMargin, 0, width() - panelShadowMargin, height());
    // Drawn before the fill, so the panel covers whatever part of the shadow falls inside the box.
    paintSoftShadow(p, box, cornerRadius, t.shadow, panelShadowMargin - 2, 0);
    // Rounded on the left only: the right side meets the window's edge.
    QPainterPath path;
    path.addRoundedRect(box, cornerRadius, cornerRadius);
    QPainterPath right;
    // Covers the right half of the box. Joined with the rounded shape it squares off both right
    // corners and leaves the left ones round; for a box 300 wide it spans the last 150 pixels.
    right.addRect(box.adjusted(box.width() / 2, 0, 0, 0));
    path = path.united(right);
    QLinearGradient fill(box.bottomLeft(), box.topRight());
    fill.setColorAt(0, t.sideMenuGradientStart);
    fill.setColorAt(1, t.sideMenuGradientEnd);
    p.fillPath(path, fill);
}
