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
    QString crashReportEndpoint;
    QString signingKey;
    int engineIoVersion = 4;
    // The largest answer (or download) the HTTP client takes, in bytes.
    qint64 maxResponseBytes = 256LL * 1024 * 1024;

    // The values this build was configured with.
    static BuildConfig defaults();
    // The process-wide settings in force; starts as defaults().
    static BuildConfig &current();
};
