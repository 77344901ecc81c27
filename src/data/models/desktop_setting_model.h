#pragma once

#include "data/core/ordered_json.h"
#include "domain/entities/desktop_setting.h"

#include <QJsonObject>

// The editor and window settings, as the service keeps them and inside the stored profile.
namespace DesktopSettingModel {

// Reads the object under "data" when there is one; a missing key keeps the
// setting's default; the custom font size, the window opacity and the snapshot
// interval are brought into the ranges the settings dialog offers (DesktopSetting's
// bounds). Throws FormatError on a value of the wrong type.
DesktopSetting fromJson(const QJsonObject &json);
// Every setting, in the service's order.
OrderedJsonObject toJson(const DesktopSetting &setting);

} // namespace DesktopSettingModel
