/*
 * Turns a key and its modifier flags into a match test, a QKeySequence and a display label. The
 * test and the sequence both go through modifiers(), so they agree on which platform key `control`
 * means.
 */
#include "app/core/shortcuts/custom_single_activator.h"

#include "app/core/global/global.h"

#include <QKeyEvent>

namespace {
constexpr Qt::KeyboardModifiers significant =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
}

Qt::KeyboardModifiers CustomSingleActivator::modifiers() const
{
    Qt::KeyboardModifiers m;
    if (modifiers_.control)
        m |= Global::ctrlKey;
    if (modifiers_.alt)
        m |= Qt::AltModifier;
    if (modifiers_.shift)
        m |= Qt::ShiftModifier;
    return m;
}

bool CustomSingleActivator::accepts(int key, Qt::KeyboardModifiers held) const
{
    // Equality rather than a subset test: for Ctrl+L, holding Ctrl+Shift leaves Shift in the
    // masked value and the match fails.
    return key == key_ && (held & significant) == modifiers();
}

bool CustomSingleActivator::accepts(const QKeyEvent &event) const
{
    return event.type() == QEvent::KeyPress && accepts(event.key(), event.modifiers());
}

QKeySequence CustomSingleActivator::keySequence() const
{
    return QKeySequence(QKeyCombination(modifiers(), key_));
}

QString CustomSingleActivator::label() const
{
    QStringList parts;
    if (modifiers_.control)
        parts << Global::ctrlString;
    if (modifiers_.alt)
        parts << QStringLiteral("Alt");
    if (modifiers_.shift)
        parts << QStringLiteral("Shift");
    // PortableText gives the key name untranslated, in line with the literal "Alt" and "Shift".
    parts << QKeySequence(key_).toString(QKeySequence::PortableText);
    return parts.join(QLatin1Char('+'));
}
