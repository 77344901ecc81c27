/*
 * Checks that one service URL replaces the service addresses of a build configuration together,
 * and that a refused URL leaves the built values in place and gives a reason.
 */
#include "core/utils/build_config.h"

#include <gtest/gtest.h>

namespace {

TEST(BuildConfigTest, ServiceUrlMovesEveryServiceAddressOrNothing)
{
    BuildConfig built;
    built.apiBaseUrl = QStringLiteral("https://api.example.org");
    built.imageHost = QStringLiteral("https://img.example.org/");
    built.signingKey = QStringLiteral("key");
    built.webHost = QStringLiteral("https://www.example.org");

    QString problem;
    // The trailing slash of the given URL is dropped before paths are added, which avoids a double
    // slash: the image address becomes the base plus /images/, the upload address the base plus
    // /upload.
    const BuildConfig local = BuildConfig::withServiceUrl(built, QStringLiteral("http://127.0.0.1:40123/"), &problem);
    EXPECT_TRUE(problem.isEmpty());
    EXPECT_EQ(local.apiBaseUrl, QStringLiteral("http://127.0.0.1:40123"));
    EXPECT_EQ(local.imageHost, QStringLiteral("http://127.0.0.1:40123/images/"));
    EXPECT_EQ(local.uploadHost, QStringLiteral("http://127.0.0.1:40123/upload"));
    EXPECT_EQ(local.fontBaseUrl, QStringLiteral("http://127.0.0.1:40123"));
    EXPECT_EQ(local.soundBaseUrl, QStringLiteral("http://127.0.0.1:40123"));
    EXPECT_EQ(local.updateDownloadBaseUrl, QStringLiteral("http://127.0.0.1:40123"));
    EXPECT_EQ(local.signingKey, QStringLiteral("key")); // the rest stays as built
    EXPECT_EQ(local.webHost, QStringLiteral("https://www.example.org"));

    // Only a plain http address with a host passes here: other schemes, a missing scheme or host,
    // a user name, a path and a query are each refused.
    for (const char *bad : {"ftp://127.0.0.1:21", "file:///tmp/x", "127.0.0.1:8080", "http://", "javascript:alert(1)",
                            "http://user:pw@127.0.0.1", "http://127.0.0.1/api", "http://127.0.0.1/?q=1"}) {
        SCOPED_TRACE(bad);
        QString why;
        const BuildConfig same = BuildConfig::withServiceUrl(built, QString::fromLatin1(bad), &why);
        EXPECT_FALSE(why.isEmpty());
        EXPECT_EQ(same.apiBaseUrl, built.apiBaseUrl);
        EXPECT_EQ(same.imageHost, built.imageHost);
    }
}

} // namespace
