/*
 * Fills the settings from build-time macros and lets VELUMARK_SERVICE_URL move the service
 * addresses to another origin. current() does this once, on its first call, and then hands out the
 * same mutable object, so a later change of the variable has no effect, while a change made
 * through the reference is seen by every later caller.
 */
#include "core/utils/build_config.h"

#include "build_config_values.h"

#include <QUrl>
#include <cstdio>

BuildConfig BuildConfig::defaults()
{
    BuildConfig c;
    // QStringLiteral works at compile time, so these macros must expand to string literals.
    c.version = QStringLiteral(VELUMARK_VERSION_TEXT);
    c.apiBaseUrl = QStringLiteral(VELUMARK_API_BASE_URL_VALUE);
    c.imageHost = QStringLiteral(VELUMARK_IMAGE_HOST_VALUE);
    c.uploadHost = QStringLiteral(VELUMARK_UPLOAD_HOST_VALUE);
    c.fontBaseUrl = QStringLiteral(VELUMARK_FONT_BASE_URL_VALUE);
    c.soundBaseUrl = QStringLiteral(VELUMARK_SOUND_BASE_URL_VALUE);
    c.updateDownloadBaseUrl = QStringLiteral(VELUMARK_UPDATE_DOWNLOAD_BASE_URL_VALUE);
    c.webHost = QStringLiteral(VELUMARK_WEB_HOST_VALUE);
    c.feedbackUrl = QStringLiteral(VELUMARK_FEEDBACK_URL_VALUE);
    c.releaseNotesUrl = QStringLiteral(VELUMARK_RELEASE_NOTES_URL_VALUE);
    c.crashReportEndpoint = QStringLiteral(VELUMARK_CRASH_REPORT_ENDPOINT_VALUE);
    c.signingKey = QStringLiteral(VELUMARK_SIGNING_KEY_VALUE);
    c.engineIoVersion = VELUMARK_ENGINE_IO_VERSION_VALUE;
    c.maxResponseBytes = VELUMARK_MAX_RESPONSE_BYTES_VALUE;
    return c;
}

BuildConfig BuildConfig::withServiceUrl(BuildConfig config, const QString &url, QString *problem)
{
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    // Only a bare origin passes, with at most "/" as its path, because paths are appended to it
    // below; a query or fragment would end up in the middle of those addresses.
    const bool origin = parsed.isValid() && !parsed.host().isEmpty() && parsed.userInfo().isEmpty() &&
                        (parsed.path().isEmpty() || parsed.path() == QLatin1String("/")) && !parsed.hasQuery() &&
                        !parsed.hasFragment();
    if (!origin || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        // Written only on failure, so a caller must pass in an empty string to tell success by it,
        // as current() does.
        if (problem)
            *problem = QStringLiteral("not an http or https origin: \"%1\"").arg(url);
        return config;
    }
    // Dropping the path removes a trailing slash, which would otherwise double up with the one
    // that starts "/images/".
    const QString base = parsed.adjusted(QUrl::RemovePath).toString();
    config.apiBaseUrl = base;
    config.imageHost = base + QStringLiteral("/images/");
    config.uploadHost = base + QStringLiteral("/upload");
    config.fontBaseUrl = base;
    config.soundBaseUrl = base;
    config.updateDownloadBaseUrl = base;
    return config;
}

BuildConfig &BuildConfig::current()
{
    // A build reaches another service (the local one of scripts/local-service) without
    // being configured again; the key and the rest stay as built.
    static BuildConfig config = [] {
        const QString url = qEnvironmentVariable("VELUMARK_SERVICE_URL");
        if (url.isEmpty())
            return defaults();
        QString problem;
        BuildConfig c = withServiceUrl(defaults(), url, &problem);
        if (!problem.isEmpty())
            std::fprintf(stderr, "VELUMARK_SERVICE_URL ignored: %s\n", qPrintable(problem));
        return c;
    }();
    return config;
}
