/*
 * Maps a range of doubles onto an integer QSlider that counts steps from 0 to the number of
 * divisions. The slider's step is the state: fieldValue converts it with valueAt, and
 * setFieldValue goes the other way with stepOf, so values snap to the divisions. A move by the
 * user redraws the numbers, reports didChange and, unless a drag is under way, calls onChangeEnd.
 * A value set by code redraws the numbers and notifies nobody.
 */
#include "app/widgets/form/styled_slider_field.h"

#include "app/core/localization/language_change.h"
#include "app/core/theme/theme_application.h"
#include "app/l10n/intl.h"
#include "app/widgets/form/wheel_with_focus.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace {
QLabel *numberLabel(const QString &objectName, int pixelSize, bool bold, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    if (bold) f.setWeight(QFont::Bold);
    label->setFont(f);
    return label;
}
}  // namespace

// The base class is initialised before the members, so options.initialValue is read before options
// is moved away. Later initialisers use options_, which the class declares ahead of them.
StyledSliderField::StyledSliderField(QString name, StyledSliderFieldOptions options, QWidget *parent)
    : QWidget(parent), FormField(std::move(name), {}, options.initialValue), options_(std::move(options)),
      label_(new FieldLabel(options_.label, this)), slider_(new QSlider(Qt::Horizontal, this)),
      min_(numberLabel(this->name() + QStringLiteral("Minimum"), 12, false, this)),
      value_(numberLabel(this->name() + QStringLiteral("Value"), 14, true, this)),
      max_(numberLabel(this->name() + QStringLiteral("Maximum"), 12, false, this))
{
    // Digits and unit suffixes follow the language; the label keeps the text it was given.
    onLanguageChange(this, [this] { renderNumbers(); });
    setObjectName(this->name());
    label_->setObjectName(this->name() + QStringLiteral("Label"));
    slider_->setObjectName(this->name() + QStringLiteral("Slider"));
    // valueAt divides by this count, so it must be at least 1.
    options_.divisions = std::max(1, options_.divisions);
    slider_->setRange(0, options_.divisions);
    slider_->setSingleStep(1);
    slider_->setPageStep(1);
    slider_->setFixedWidth(options_.width);
    slider_->setCursor(Qt::PointingHandCursor);
    takeWheelOnlyWithFocus(slider_);

    auto *numbers = new QHBoxLayout;
    numbers->setContentsMargins(0, 0, 0, 0);
    numbers->addWidget(min_);
    numbers->addStretch(1);
    numbers->addWidget(value_);
    numbers->addStretch(1);
    numbers->addWidget(max_);
    auto *box = new QWidget(this);
    box->setFixedWidth(options_.width);
    box->setLayout(numbers);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(options_.insets);
    column->setSpacing(0);
    column->addWidget(label_);
    column->addSpacing(10);
    column->addWidget(slider_, 0, Qt::AlignLeft);
    column->addWidget(box, 0, Qt::AlignLeft);

    connect(slider_, &QSlider::valueChanged, this, [this] {
        renderNumbers();
        didChange();
        // A click on the track or a key moves it without a drag: that change ends at once.
        if (!slider_->isSliderDown() && options_.onChangeEnd) options_.onChangeEnd(fieldValue().toDouble());
    });
    // While the handle is held, the valueChanged handler leaves onChangeEnd alone, so the release
    // delivers the final value. It does so even if the handle is let go where it started.
    connect(slider_, &QSlider::sliderReleased, this, [this] {
        if (options_.onChangeEnd) options_.onChangeEnd(fieldValue().toDouble());
    });
    applyPalette();
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] { applyPalette(); });
    setFieldValue(options_.initialValue);
}

void StyledSliderField::applyPalette()
{
    QPalette pal = value_->palette();
    pal.setColor(QPalette::WindowText, currentTokens().accentText);
    value_->setPalette(pal);
}

double StyledSliderField::valueAt(int step) const
{
    // With a range of 10 to 50 in 8 divisions, step 3 gives 10 + 40 * 3 / 8 = 25.
    return options_.minimum + (options_.maximum - options_.minimum) * step / options_.divisions;
}

int StyledSliderField::stepOf(double value) const
{
    // An empty range would make the division below 0 / 0.
    if (options_.maximum == options_.minimum) return 0;
    // std::clamp needs its bounds in order, while a range may run downwards. From 10 to 0 in 10
    // divisions, 7 becomes (7 - 10) / -10 * 10 = 3, and valueAt(3) gives 7 again.
    const double clamped = std::clamp(value, std::min(options_.minimum, options_.maximum),
                                      std::max(options_.minimum, options_.maximum));
    // Rounds to the nearest step, so a value may read back changed: 60 on 0 to 100 in 4 divisions
    // gives 2.4, so step 2, which reads as 50.
    return int(std::lround((clamped - options_.minimum) / (options_.maximum - options_.minimum) * options_.divisions));
}

QVariant StyledSliderField::fieldValue() const
{
    return valueAt(slider_->value());
}

void StyledSliderField::setFieldValue(const QVariant &value)
{
    {
        const QSignalBlocker block(slider_);
        slider_->setValue(stepOf(value.toDouble()));
    }
    // The blocked signal would have done this, so the numbers are refreshed by hand.
    renderNumbers();
}

void StyledSliderField::renderNumbers()
{
    min_->setText(compactNumber(options_.minimum));
    value_->setText(compactNumber(fieldValue().toDouble()));
    max_->setText(compactNumber(options_.maximum));
}

QString StyledSliderField::compactNumber(double value)
{
    const QString localeName = Intl::defaultLocale();
    const bool zh = Intl::shortLocale(localeName) == QLatin1String("zh");
    const QLocale locale(zh ? QStringLiteral("zh_CN") : QStringLiteral("en_US"));
    struct Unit {
        double size;
        const char16_t *suffix;
    };
    // Both tables must run from the largest unit down, because pick takes the first one that fits.
    static const Unit western[] = {{1e12, u"T"}, {1e9, u"B"}, {1e6, u"M"}, {1e3, u"K"}};
    static const Unit chinese[] = {{1e12, u"万亿"}, {1e8, u"亿"}, {1e4, u"万"}};
    const double magnitude = std::abs(value);
    auto shortest = [&](double n) {
        // Up to two significant decimals, as compact forms show them.
        const double rounded = std::round(n * 100) / 100;
        // Formats with two fixed decimals and then strips the padding: 1.50 becomes "1.5", and
        // 87.00 loses its zeros and then the bare point. The check for a point protects the zeros
        // of a whole number.
        QString text = locale.toString(rounded, 'f', 2);
        const QChar point = locale.decimalPoint().at(0);
        if (text.contains(point)) {
            while (text.endsWith(QLatin1Char('0'))) text.chop(1);
            if (text.endsWith(point)) text.chop(1);
        }
        return text;
    };
    auto pick = [&](const auto &units) -> QString {
        for (const Unit &u : units)
            if (magnitude >= u.size) {
                // One decimal is kept with a unit: 1234 gives 1.234, rounded to 1.2, so "1.2K".
                // The unit was chosen by magnitude, so -1500 becomes "-1.5K".
                const double scaled = std::round(value / u.size * 10) / 10;
                return shortest(scaled) + QString::fromUtf16(u.suffix);
            }
        return shortest(value);
    };
    return zh ? pick(chinese) : pick(western);
}
