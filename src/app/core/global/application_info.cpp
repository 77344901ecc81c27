/*
 * Supplies a fixed product name and the version from the current build configuration.
 */
#include "app/core/global/application_info.h"

#include "core/utils/build_config.h"

namespace ApplicationInfo {
QString productName() { return QStringLiteral("Velumark"); }
QString version() { return BuildConfig::current().version; }
}
