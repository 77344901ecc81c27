/*
 * Checks which paths can be read as regular files and how the others fail. A refusal (wrong kind
 * of file, or over the cap) and a plain file error are separate outcomes, and `refusalOf` turns
 * the first into a value the tests can compare. checkRegularFile and readRegularFile are expected
 * to refuse alike.
 */
#include "core/utils/regular_file.h"
#include "core/utils/build_config.h"

#include "support/hostile_files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Gives nothing when `read` succeeds. Other exceptions, such as a FileError, pass through and fail
// the test instead of looking like success.
std::optional<FileRefusal> refusalOf(const std::function<void()> &read)
{
    try {
        read();
    } catch (const RefusedFileError &error) {
        return error.reason();
    }
    return std::nullopt;
}

TEST(RegularFile, ReadsARegularFileOrALinkToOneUpToTheCap)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = makeRegularFile(dir.path(), QStringLiteral("notes.txt"), "0123456789");
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    ASSERT_TRUE(QFile::link(path, link));

    for (const QString &name : {path, link}) {
        SCOPED_TRACE(name.toStdString());
        // The cap is inclusive: ten bytes pass with 10 and are refused with 9.
        EXPECT_EQ(readRegularFile(name, 10), QByteArray("0123456789")) << "exactly the cap";
        EXPECT_NO_THROW(checkRegularFile(name, 10));
        EXPECT_EQ(refusalOf([&] { readRegularFile(name, 9); }), FileRefusal::tooLarge);
        EXPECT_EQ(refusalOf([&] { checkRegularFile(name, 9); }), FileRefusal::tooLarge);
    }
    const QString empty = makeRegularFile(dir.path(), QStringLiteral("empty.txt"), {});
    EXPECT_EQ(readRegularFile(empty, 10), QByteArray());
}

// Each is refused at once, before anything is read: a FIFO is not even opened (that
// would wait for a writer), /dev/zero is not read, the sparse file not allocated.
TEST(RegularFile, RefusesFifosDevicesFoldersAndFilesOverTheCapWithoutReading)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QList<HostileFile> files = makeHostileFiles(dir.path(), QStringLiteral("txt"));
    // A folder exists and can be named like a file, but is refused for its kind, not reported as
    // missing.
    files.append({"a folder", dir.path(), FileRefusal::notRegular});
    for (const HostileFile &file : files) {
        SCOPED_TRACE(file.what);
        EXPECT_EQ(refusalOf([&] { checkRegularFile(file.path, regularFileCap()); }), file.refusal);
        EXPECT_EQ(refusalOf([&] { readRegularFile(file.path, regularFileCap()); }), file.refusal);
    }
    EXPECT_EQ(regularFileCap(), BuildConfig::current().maxResponseBytes) << "the download ceiling";
}

TEST(RegularFile, AMissingFileOrABrokenLinkIsAFileErrorNotARefusal)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString broken = dir.filePath(QStringLiteral("broken.txt"));
    // The link is made although its target doesn't exist, so it fails only when followed.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone.txt")), broken));
    for (const QString &path : {dir.filePath(QStringLiteral("missing.txt")), broken, QString()}) {
        SCOPED_TRACE(path.toStdString());
        bool missing = false;
        // The refusal is caught first, so it leaves `missing` false even if its type derives from
        // FileError.
        try {
            readRegularFile(path, 10);
        } catch (const RefusedFileError &) {
        } catch (const FileError &) {
            missing = true;
        }
        EXPECT_TRUE(missing);
    }
}

} // namespace
