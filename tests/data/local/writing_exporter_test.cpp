/*
 * Checks the export of a page to a text file and of stories and notebooks to zip archives, by
 * running the exporter and reading the files it leaves on disk. The exporter gets its records
 * through lambdas passed to each call, so no store is needed. The save dialog is a fake: a test
 * puts the chosen path in `dialogs->answer` before the call and looks in `dialogs->requests` to
 * see whether a dialog was shown and which name it suggested. The outcome is told by `success` and
 * `data` together, as a cancelled export succeeds with data false.
 */
#include "data/datasources/local/writing_exporter.h"
#include "fakes/fake_file_dialogs.h"
#include "support/async.h"
#include "support/platform_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

namespace {

// Maps entry names to contents. An archive that cannot be opened gives an empty map, which then
// fails the comparison in the caller. `file` goes out of scope before the loop steps on, and that
// closes the current entry before the archive moves to the next.
QMap<QString, QByteArray> readZip(const QString &path)
{
    QMap<QString, QByteArray> entries;
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        return entries;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFile file(&zip);
        if (file.open(QIODevice::ReadOnly))
            entries.insert(file.getActualFileName(), file.readAll());
    }
    return entries;
}

// A file that cannot be opened and an empty file both give an empty array, so a test of an empty
// file has to check that it exists as well.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class WritingExporterTest : public PlatformFixture {
protected:
    void SetUp() override
    {
        PlatformFixture::SetUp();
        // The fixed time 14:05:09 is where the `_140509` in the expected names of repeated titles
        // comes from.
        clock->set(DateTime::local(2024, 6, 1, 14, 5, 9));
        ASSERT_TRUE(dir.isValid());
    }

    // The archive tests use two kinds of page that must be left out: those with status -1 and
    // those of type group.
    static Page page(const QString &title, const QString &content, int status = 0, PageType type = PageType::page)
    {
        return Page{.title = title, .status = status, .type = type, .content = content};
    }

    QTemporaryDir dir;
    // Shared with the exporter, so a test can change the answer and read the requests after the
    // exporter was built.
    std::shared_ptr<FakeFileDialogs> dialogs = std::make_shared<FakeFileDialogs>();
    WritingExporter exporter{dialogs};
};

// The title loses its dot and colon, so "Ch.1: Start" is suggested as "Ch1 Start.md". The chosen
// path has no extension, and the exporter adds ".md" to it.
TEST_F(WritingExporterTest, APageIsWrittenAsItsContentUnderACleanedName)
{
    const Page stored = page(QStringLiteral("Ch.1: Start"), QStringLiteral("第一章\nText"));
    dialogs->answer = dir.filePath(QStringLiteral("chapter"));
    const auto response = awaitTask(exporter.exportPage(QStringLiteral("p1"), [&](const QString &) { return stored; }));
    EXPECT_TRUE(response.success);
    EXPECT_EQ(response.data, true);
    ASSERT_EQ(dialogs->requests.size(), 1);
    EXPECT_EQ(dialogs->requests[0].suggestedName, QStringLiteral("Ch1 Start.md"));
    EXPECT_EQ(dialogs->requests[0].extension, QStringLiteral("md"));
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("chapter.md"))), QStringLiteral("第一章\nText").toUtf8());
}

// Three outcomes share one test: a page that is not found fails before a dialog is shown, a dialog
// without an answer is a success with data false, and a written file is a success with data true.
TEST_F(WritingExporterTest, PageOutcomes)
{
    // not stored
    auto response = awaitTask(exporter.exportPage(QStringLiteral("p"), [](const QString &) { return std::nullopt; }));
    EXPECT_FALSE(response.success);
    EXPECT_TRUE(dialogs->requests.isEmpty());
    // cancelled
    const Page empty = page(QString(), QString());
    response = awaitTask(exporter.exportPage(QStringLiteral("p"), [&](const QString &) { return empty; }));
    EXPECT_TRUE(response.success);
    EXPECT_EQ(response.data, false);
    // An empty title leaves just the extension here; only names inside an archive fall back to
    // "untitled".
    EXPECT_EQ(dialogs->requests.last().suggestedName, QStringLiteral(".md"));
    // empty content gives an empty file
    dialogs->answer = dir.filePath(QStringLiteral("empty.md"));
    response = awaitTask(exporter.exportPage(QStringLiteral("p"), [&](const QString &) { return empty; }));
    EXPECT_EQ(response.data, true);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("empty.md"))));
    EXPECT_EQ(QFile(dir.filePath(QStringLiteral("empty.md"))).size(), 0);
}

// Ten pages go in and eight entries come out, as the group and the page with status -1 are
// skipped. Names are compared after cleaning: "Chapter." becomes a third "Chapter", and both the
// empty title and "::" become "untitled". A backslash in a page title makes a folder, so
// "part\scene" lands in part/scene.md, while one at the start is dropped.
TEST_F(WritingExporterTest, AStoryArchiveExtractsToEveryPageWithItsExactContent)
{
    const QList<Page> pages = {
        page(QStringLiteral("Chapter"), QStringLiteral("one")),
        page(QStringLiteral("Chapter"), QStringLiteral("two")),
        page(QStringLiteral("Chapter."), QStringLiteral("three")), // cleans to a repeated name
        page(QString(), QStringLiteral("untitled one")),
        page(QStringLiteral("::"), QStringLiteral("untitled two")),
        page(QStringLiteral("第二章 雨夜"), QStringLiteral("雨一直下。")),
        page(QStringLiteral("part\\scene"), QStringLiteral("nested")),
        page(QStringLiteral("\\lead"), QStringLiteral("no leading slash")),
        page(QStringLiteral("Group"), QStringLiteral("x"), 0, PageType::group),
        page(QStringLiteral("Binned"), QStringLiteral("x"), -1),
    };
    // The slash in a story title is removed, not turned into a folder, which gives "MyStory.zip".
    const Story story{.title = QStringLiteral("My/Story"), .id = QStringLiteral("s1")};
    dialogs->answer = dir.filePath(QStringLiteral("story.zip"));
    const auto response = awaitTask(exporter.exportStory(
        story.id, [&](const QString &) { return story; }, [&](const QString &) { return pages; }));
    EXPECT_TRUE(response.success);
    // A written archive leaves `data` empty, unlike a written page, which answers true.
    EXPECT_FALSE(response.data.has_value());
    EXPECT_EQ(dialogs->requests[0].suggestedName, QStringLiteral("MyStory.zip"));

    const auto entries = readZip(dir.filePath(QStringLiteral("story.zip")));
    const QMap<QString, QByteArray> expected = {
        {QStringLiteral("Chapter.md"), "one"},
        {QStringLiteral("Chapter_140509.md"), "two"},
        {QStringLiteral("Chapter_140509_2.md"), "three"},
        {QStringLiteral("untitled.md"), "untitled one"},
        {QStringLiteral("untitled_140509.md"), "untitled two"},
        {QStringLiteral("第二章 雨夜.md"), QStringLiteral("雨一直下。").toUtf8()},
        {QStringLiteral("part/scene.md"), "nested"},
        {QStringLiteral("lead.md"), "no leading slash"},
    };
    // Comparing whole maps also catches an entry that should not be there.
    EXPECT_EQ(entries, expected);

    // Goes through the archive again for what readZip does not return: the owner may read and
    // write the extracted files, the entries are deflated, and the flag for UTF-8 names is set,
    // without which an unzip tool may garble the Chinese titles.
    QuaZip zip(dir.filePath(QStringLiteral("story.zip")));
    ASSERT_TRUE(zip.open(QuaZip::mdUnzip));
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        ASSERT_TRUE(zip.getCurrentFileInfo(&info));
        EXPECT_TRUE(info.getPermissions() & QFileDevice::ReadOwner);
        EXPECT_TRUE(info.getPermissions() & QFileDevice::WriteOwner);
        EXPECT_EQ(info.method, Z_DEFLATED);
        EXPECT_TRUE(info.flags & 0x800) << "UTF-8 names";
    }
}

// Names repeated by many pages number on from the last one given, never giving a name
// twice, also one a page's own title took already.
TEST(ExportNames, ManyPagesOfOneNameAreNumberedOnceEach)
{
    ExportNameSet names(DateTime::local(2024, 6, 1, 14, 5, 9));
    // Takes a numbered name in advance, so that the run of "a" below has to step over it.
    EXPECT_EQ(names.unique(QStringLiteral("a_140509_3")), QStringLiteral("a_140509_3"));
    QSet<QString> given;
    QStringList firstFive;
    for (int i = 0; i < 5000; ++i) {
        const QString name = names.unique(QStringLiteral("a"));
        EXPECT_FALSE(given.contains(name)) << name.toStdString();
        given.insert(name);
        if (i < 5)
            firstFive.append(name);
    }
    // The first "a" stays plain, the second gets the time, and counting starts at 2. Number 3 is
    // taken, so the fourth call gives 4. From there on call n gives number n, which makes
    // a_140509_5000 the last of the 5000.
    EXPECT_EQ(firstFive, (QStringList{QStringLiteral("a"), QStringLiteral("a_140509"), QStringLiteral("a_140509_2"),
                                      QStringLiteral("a_140509_4"), QStringLiteral("a_140509_5")}));
    EXPECT_TRUE(given.contains(QStringLiteral("a_140509_5000")));
    EXPECT_EQ(names.unique(QStringLiteral("b")), QStringLiteral("b"));
}

// Skipped pages do not count as something to export. The answer equals that of a cancelled dialog,
// success with data false, so only the empty request list tells the two apart.
TEST_F(WritingExporterTest, AStoryWithNothingToExportShowsNoDialog)
{
    const Story story{.id = QStringLiteral("s1")};
    const QList<Page> pages = {page(QStringLiteral("g"), QString(), 0, PageType::group)};
    const auto response = awaitTask(exporter.exportStory(
        story.id, [&](const QString &) { return story; }, [&](const QString &) { return pages; }));
    EXPECT_TRUE(response.success);
    EXPECT_EQ(response.data, false);
    EXPECT_TRUE(dialogs->requests.isEmpty());
}

// Story folders are made distinct in the same way as page names, so the second "Book" becomes
// Book_140509. Page names only need to differ within their folder, so both stories keep One.md.
// The story whose only page has status -1 gets no folder.
TEST_F(WritingExporterTest, ANotebookArchiveHasAFolderPerStoryWithDistinctNames)
{
    const QList<Story> stories = {Story{.title = QStringLiteral("Book"), .id = QStringLiteral("a")},
                                  Story{.title = QStringLiteral("Book"), .id = QStringLiteral("b")},
                                  Story{.title = QStringLiteral("Empty"), .id = QStringLiteral("c")},
                                  Story{.title = QString(), .id = QStringLiteral("d")}};
    const QHash<QString, QList<Page>> pages = {
        {QStringLiteral("a"), {page(QStringLiteral("One"), QStringLiteral("a1"))}},
        {QStringLiteral("b"), {page(QStringLiteral("One"), QStringLiteral("b1"))}},
        {QStringLiteral("c"), {page(QStringLiteral("Bin"), QStringLiteral("x"), -1)}},
        {QStringLiteral("d"), {page(QStringLiteral("Loose"), QStringLiteral("d1"))}},
    };
    dialogs->answer = dir.filePath(QStringLiteral("nb.zip"));
    // With an empty notebook id the export works without a notebook record, although the lookup
    // finds none, and a fixed file name is suggested.
    const auto response = awaitTask(exporter.exportNotebook(
        QString(), QStringLiteral("u1"), [&](const QString &, const QString &) { return stories; },
        [](const QString &) { return std::nullopt; }, [&](const QString &id) { return pages.value(id); }));
    EXPECT_TRUE(response.success);
    EXPECT_EQ(dialogs->requests[0].suggestedName, QStringLiteral("notebook_export.zip"));
    const QMap<QString, QByteArray> expected = {
        {QStringLiteral("Book/One.md"), "a1"},
        {QStringLiteral("Book_140509/One.md"), "b1"},
        {QStringLiteral("untitled/Loose.md"), "d1"},
    };
    EXPECT_EQ(readZip(dir.filePath(QStringLiteral("nb.zip"))), expected);
}

// An export is refused before a dialog is shown when both ids are empty, when there are no
// stories, or when a notebook id is given but no notebook is found for it.
TEST_F(WritingExporterTest, NotebookGuards)
{
    auto none = [](const QString &, const QString &) { return QList<Story>{}; };
    auto some = [](const QString &, const QString &) { return QList<Story>{Story{.id = QStringLiteral("s")}}; };
    auto noPages = [](const QString &) { return QList<Page>{}; };
    EXPECT_FALSE(awaitTask(exporter.exportNotebook(QString(), QString(), some, {}, noPages)).success);
    EXPECT_FALSE(awaitTask(exporter.exportNotebook(QStringLiteral("n"), QString(), none, {}, noPages)).success);
    EXPECT_FALSE(awaitTask(exporter.exportNotebook(QStringLiteral("n"), QString(), some,
                                                   [](const QString &) { return std::nullopt; }, noPages))
                     .success);
    EXPECT_TRUE(dialogs->requests.isEmpty());
    // Here the story has no pages, yet the dialog is shown: unlike a story export, a notebook
    // export asks for the path as soon as it has stories. No answer is set, so it ends as
    // cancelled.
    const auto cancelled = awaitTask(exporter.exportNotebook(
        QStringLiteral("n"), QString(), some,
        [](const QString &) { return Notebook{.title = QStringLiteral("Saga"), .id = QStringLiteral("n")}; }, noPages));
    EXPECT_TRUE(cancelled.success);
    EXPECT_EQ(cancelled.data, false);
    EXPECT_EQ(dialogs->requests[0].suggestedName, QStringLiteral("Saga.zip"));
}

// Lowers the file-size limit so that writing a large file fails even as root.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // By default this signal ends the process when a write passes the limit. With it ignored,
        // the write returns an error that the exporter can report.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit lower = saved_;
        // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the
        // soft one again without extra rights.
        lower.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

private:
    rlimit saved_{};
};

// An export that breaks off must not damage the file it was to replace, neither a page nor an
// archive.
TEST_F(WritingExporterTest, AFailedWriteLeavesTheEarlierFileAsItWasAndReportsFailure)
{
    const QString target = dir.filePath(QStringLiteral("novel.md"));
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the earlier draft");
    }
    // 512 KB of single-byte characters, well over the 64 KB limit set below.
    const Page big = page(QStringLiteral("novel"), QString(512 * 1024, QLatin1Char('x')));
    dialogs->answer = target;
    DataResponse<bool> response;
    {
        // Scoped to the export alone, so the limit is lifted again before the checks run and the
        // next file is prepared.
        FileSizeLimit limit(64 * 1024);
        response = awaitTask(exporter.exportPage(QStringLiteral("p"), [&](const QString &) { return big; }));
    }
    EXPECT_FALSE(response.success);
    // `data` is false here as for a cancelled dialog; `success` and `failure` show that it was an
    // error.
    EXPECT_EQ(response.data, false);
    ASSERT_TRUE(response.failure);
    EXPECT_EQ(response.failure->type, ErrorType::common);
    EXPECT_TRUE(response.failure->error);
    EXPECT_EQ(readFile(target), QByteArray("the earlier draft"));

    const QString zipTarget = dir.filePath(QStringLiteral("novel.zip"));
    {
        QFile old(zipTarget);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old zip");
    }
    dialogs->answer = zipTarget;
    QList<Page> pages;
    for (int i = 0; i < 8; ++i) {
        QString random;
        // The text has to stay large after compression. As 7919 shares no factor with 20000, a
        // page runs through 20000 different characters before it repeats. At three bytes each in
        // UTF-8 that is 60000 bytes, further back than the 32 KB deflate can look for a match.
        for (int j = 0; j < 40000; ++j)
            random.append(QChar(0x4E00 + (j * 7919 + i * 104729) % 20000));
        pages.append(page(QStringLiteral("p%1").arg(i), random));
    }
    const Story story{.id = QStringLiteral("s")};
    {
        FileSizeLimit limit(64 * 1024);
        response = awaitTask(exporter.exportStory(
            story.id, [&](const QString &) { return story; }, [&](const QString &) { return pages; }));
    }
    EXPECT_FALSE(response.success);
    EXPECT_EQ(readFile(zipTarget), QByteArray("old zip"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2); // no temporary file left behind
}

} // namespace
