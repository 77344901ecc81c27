/*
 * Raises a failure toast stating the regular-file cap in whole megabytes, rounded down and clamped
 * to fit an int.
 */
#include "app/widgets/overlay/refused_file_toast.h"

#include "app/l10n/velu_localizations.h"
#include "app/widgets/overlay/styled_toast.h"
#include "core/utils/regular_file.h"

#include <algorithm>
#include <climits>

void showRefusedFileToast()
{
    const qint64 megabytes = regularFileCap() / (1024 * 1024);
    StyledToast::fail(VeluLocalizations().regularFileOnly(int(std::min<qint64>(megabytes, INT_MAX))));
}
