#pragma once

#include <QFont>
#include <QString>

// The profile's editor font family; "system" when the profile has no desktop settings.
QString profileFontFamily();
// The look's small title style in `family` (the default families for "system"), at
// `weight` when given.
QFont smallTitleFont(const QString &family, int weight = 0);
