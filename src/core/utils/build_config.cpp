#include "core/utils/build_config.h"

#include "build_config_values.h"

BuildConfig BuildConfig::defaults()
{
    BuildConfig c;
    c.version = QStringLiteral(VELUMARK_VERSION_TEXT);
    c.apiBaseUrl = QStringLiteral(VELUMARK_API_BASE_URL_VALUE);
    c.imageHost = QStringLiteral(VELUMARK_IMAGE_HOST_VALUE);
    c.uploadHost = QStringLiteral(VELUMARK_UPLOAD_HOST_VALUE);
    c.fontBaseUrl = QStringLiteral(VELUMARK_FONT_BASE_URL_VALUE);
    c.soundBaseUrl = QStringLiteral(VELUMARK_SOUND_BASE_URL_VALUE);
    c.updateDownloadBaseUrl = QStringLiteral(VELUMARK_UPDATE_DOWNLOAD_BASE_URL_VALUE);
    c.crashReportEndpoint = QStringLiteral(VELUMARK_CRASH_REPORT_ENDPOINT_VALUE);
    c.signingKey = QStringLiteral(VELUMARK_SIGNING_KEY_VALUE);
    c.engineIoVersion = VELUMARK_ENGINE_IO_VERSION_VALUE;
    c.maxResponseBytes = VELUMARK_MAX_RESPONSE_BYTES_VALUE;
    return c;
}

BuildConfig &BuildConfig::current()
{
    static BuildConfig config = defaults();
    return config;
}
