/*
 * Checks how the data folder is chosen, created and identified, and how that identity keeps the
 * secrets of two folders apart. The environment variable VELUMARK_DATA_DIR picks the folder, so
 * the tests change it and put it back afterwards. The folder tests work on real temporary
 * directories, while the credential test puts two scoped stores over one fake desktop store.
 */
#include "core/platform/credential_store.h"
#include "core/platform/data_folder.h"
#include "fakes/fake_credential_store.h"
#include "support/async.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "support/text.h"

namespace {

// Sets VELUMARK_DATA_DIR for one scope and puts back what was there.
class NamedDataFolder {
public:
    // The old value is read in the initializer list, before the body overwrites the variable.
    explicit NamedDataFolder(const QString &path) : before_(qgetenv("VELUMARK_DATA_DIR"))
    {
        qputenv("VELUMARK_DATA_DIR", path.toUtf8());
    }
    ~NamedDataFolder()
    {
        // A null array means the variable was not set at all, so it is removed again rather than
        // set to an empty value.
        if (before_.isNull())
            qunsetenv("VELUMARK_DATA_DIR");
        else
            qputenv("VELUMARK_DATA_DIR", before_);
    }

private:
    QByteArray before_;
};

TEST(DataFolder, TheNamedFolderOrTheDefaultOneWhichStaysTheDefaultWhenNamed)
{
    {
        // Saved by hand because this block needs the variable unset, while NamedDataFolder can
        // only set it.
        const QByteArray before = qgetenv("VELUMARK_DATA_DIR");
        qunsetenv("VELUMARK_DATA_DIR");
        EXPECT_EQ(DataFolder::chosen(), DataFolder::defaultPath());
        EXPECT_TRUE(DataFolder::isDefault(DataFolder::chosen()));
        if (!before.isNull())
            qputenv("VELUMARK_DATA_DIR", before);
    }
    QTemporaryDir dir;
    {
        NamedDataFolder named(dir.filePath(s(u"notes")));
        EXPECT_EQ(DataFolder::chosen(), QDir::toNativeSeparators(dir.filePath(s(u"notes"))));
        EXPECT_FALSE(DataFolder::isDefault(DataFolder::chosen()));
    }
    // The extra slash shows that the default folder is recognized by its location, not by an exact
    // match of the text.
    NamedDataFolder namedDefault(DataFolder::defaultPath() + s(u"/"));
    EXPECT_TRUE(DataFolder::isDefault(DataFolder::chosen()));
}

TEST(DataFolder, PrepareCreatesTheFolderOrSaysWhyItCannot)
{
    QTemporaryDir dir;
    // Neither a nor b exists yet, so the missing parents must be created too.
    const QString fresh = dir.filePath(s(u"a/b/data"));
    EXPECT_EQ(DataFolder::prepare(fresh), QString());
    EXPECT_TRUE(QFileInfo(fresh).isDir());
    EXPECT_TRUE(QDir(fresh).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "the write test leaves nothing";

    // Root writes anywhere the permission bits forbid; a file in the way stops everyone.
    const QString file = dir.filePath(s(u"notes.txt"));
    QFile(file).open(QIODevice::WriteOnly);
    EXPECT_EQ(DataFolder::prepare(file), s(u"it is a file, not a folder"));
    // Here the obstacle is a parent of the requested folder, so the message names that parent. The
    // next check adds a missing level in between and still expects the file itself to be named.
    EXPECT_EQ(DataFolder::prepare(file + s(u"/data")),
              QDir::toNativeSeparators(file) + s(u" is a file, not a folder"));
    EXPECT_EQ(DataFolder::prepare(file + s(u"/deeper/data")),
              QDir::toNativeSeparators(file) + s(u" is a file, not a folder"));
}

TEST(DataFolder, TheCredentialScopeNamesTheFolderNotTheWayItIsWritten)
{
    QTemporaryDir dir;
    const QString one = dir.filePath(s(u"one"));
    const QString two = dir.filePath(s(u"two"));
    QDir().mkpath(one);
    QDir().mkpath(two);
    ASSERT_TRUE(QFile::link(one, dir.filePath(s(u"link"))));

    // A trailing slash, a detour through two/.. and a symbolic link all lead to the same
    // directory, so they must give the same 16 characters. Otherwise secrets saved under one
    // spelling would not be found under another.
    const QString scope = DataFolder::credentialScope(one);
    EXPECT_EQ(scope.size(), 16);
    EXPECT_EQ(DataFolder::credentialScope(one + s(u"/")), scope);
    EXPECT_EQ(DataFolder::credentialScope(dir.filePath(s(u"two/../one"))), scope);
    EXPECT_EQ(DataFolder::credentialScope(dir.filePath(s(u"link"))), scope);
    EXPECT_NE(DataFolder::credentialScope(two), scope);
}

TEST(ScopedCredentialStore, TwoFoldersOverOneDesktopStoreNeverShareASecret)
{
    const auto desktop = std::make_shared<FakeCredentialStore>();
    ScopedCredentialStore first(desktop, s(u"1111111111111111"));
    ScopedCredentialStore second(desktop, s(u"2222222222222222"));

    awaitTask(first.write(s(u"localPassword"), s(u"first secret")));
    EXPECT_EQ(awaitTask(second.read(s(u"localPassword"))), std::nullopt);
    awaitTask(second.write(s(u"localPassword"), s(u"second secret")));
    EXPECT_EQ(awaitTask(first.read(s(u"localPassword"))), std::optional<QString>(s(u"first secret")));

    awaitTask(second.remove(s(u"localPassword")));
    EXPECT_EQ(awaitTask(first.read(s(u"localPassword"))), std::optional<QString>(s(u"first secret")));
    // The desktop store's key is the secret's name, an @ and the scope. After the second store's
    // remove only the first store's entry is left.
    EXPECT_EQ(desktop->entries.keys(), QStringList{s(u"localPassword@1111111111111111")});
}

} // namespace
