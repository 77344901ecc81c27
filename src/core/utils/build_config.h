#pragma once

#include <QString>

// Settings fixed when the client is built (service addresses, the request-signing
// key). Tests and the local test service replace them through current().
struct BuildConfig {
    QString version;
    QString apiBaseUrl;
    QString imageHost;
    QString uploadHost;
    QString fontBaseUrl;
    QString soundBaseUrl;
    QString updateDownloadBaseUrl;
    QString webHost;  // the product's web site (registration, password recovery)
    QString feedbackUrl;      // the feedback page on the outside feedback site
    QString releaseNotesUrl;  // the release-notes page on the product's web site
    QString crashReportEndpoint;
    QString signingKey;
    int engineIoVersion = 4;
    // The largest answer (or download) the HTTP client takes, in bytes.
    qint64 maxResponseBytes = 256LL * 1024 * 1024;

    // The values this build was configured with.
    static BuildConfig defaults();
    // The process-wide settings in force; starts as defaults() with the service
    // override of the environment applied (VELUMARK_SERVICE_URL, see withServiceUrl).
    static BuildConfig &current();

    // `config` with every service address (API, image, upload and download hosts) on
    // `url`, an http or https origin such as the local service's "http://127.0.0.1:PORT".
    // Anything else leaves `config` as it is; *problem (when given) then says why.
    static BuildConfig withServiceUrl(BuildConfig config, const QString &url, QString *problem = nullptr);
};
