#pragma once

#include <QString>

// The product name and version shown in the title bar, the about box and the log.
namespace ApplicationInfo {
QString productName();
QString version();
}
