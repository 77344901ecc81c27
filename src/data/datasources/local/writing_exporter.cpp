/*
 * Exports a page as a Markdown file, and a story or notebook as a zip archive of such files. Each
 * export coroutine fetches its data through the callbacks it is given, asks for a target in a
 * dialog and then writes. Archive exports first turn titles into unique entry paths. The writers
 * throw on failure and the coroutines turn exceptions into failed responses, while a cancelled
 * dialog is a successful response holding false.
 */
#include "data/datasources/local/writing_exporter.h"

#include "core/platform/file_dialogs.h"
#include "core/utils/errors.h"
#include "core/utils/helper.h"

#include <QFileDevice>
#include <QSaveFile>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <algorithm>

namespace {
const QString kUntitled = QStringLiteral("untitled");
// Read and write for the owner, read for group and others, which is 0644 in Unix terms.
constexpr auto kEntryPermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                   QFileDevice::ReadOther;

QString fileError(const QString &action, const QString &path, const QString &reason)
{
    // The arguments are filled in together, so a "%1" inside a path is not taken for a
    // placeholder.
    return QStringLiteral("Could not %1 %2: %3").arg(action, path, reason);
}
} // namespace

// Returns the name itself if it is free, then the name with the suffix, then numbered forms. With
// the suffix S, four pages called "a" become "a", "a_S", "a_S_2" and "a_S_3".
QString ExportNameSet::unique(const QString &name)
{
    QString candidate = name;
    if (used_.contains(candidate)) {
        candidate = name + QLatin1Char('_') + suffix_;
        // Numbering goes on from the last number this name took (every lower one is
        // taken), so many pages of one name cost in proportion to their count.
        int &n = nextNumber_[name];
        // Numbers start at 2, as the form with the bare suffix counts as the first. Since n refers
        // to the stored counter, the loop's increments carry over to the next call.
        n = std::max(n, 2);
        for (; used_.contains(candidate); ++n)
            candidate = name + QLatin1Char('_') + suffix_ + QLatin1Char('_') + QString::number(n);
    }
    used_.insert(candidate);
    return candidate;
}

QString exportEntryPath(const QString &cleanedTitle, const QString &fallback)
{
    QStringList segments = cleanedTitle.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    segments.removeIf([](const QString &s) { return s.trimmed().isEmpty(); });
    return segments.isEmpty() ? fallback : segments.join(QLatin1Char('/'));
}

WritingExporter::WritingExporter(std::shared_ptr<FileDialogs> dialogs) : dialogs_(std::move(dialogs)) {}

// Keeps the order of the input, which decides who gets the plain name among pages with equal
// titles. The single-page export does not use this filter.
QList<Page> WritingExporter::exportablePages(const QList<Page> &pages)
{
    QList<Page> out;
    for (const Page &p : pages)
        if (p.status == 0 && p.type == PageType::page)
            out.append(p);
    return out;
}

// QSaveFile writes to a temporary file and replaces the target only in commit, so a failed export
// leaves an existing file as it was.
void WritingExporter::writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileError(fileError(QStringLiteral("open"), path, file.errorString()));
    if (file.write(bytes) != bytes.size()) {
        // Read before cancelling, because cancelWriting sets an error text of its own.
        const QString reason = file.errorString();
        file.cancelWriting();
        throw FileError(fileError(QStringLiteral("write"), path, reason));
    }
    if (!file.commit())
        throw FileError(fileError(QStringLiteral("save"), path, file.errorString()));
}

// Writes all entries with the same timestamp, and commits the target only after the archive has
// been finished without error.
void WritingExporter::writeZip(const QString &path, const QList<Entry> &entries, const DateTime &time)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileError(fileError(QStringLiteral("open"), path, file.errorString()));
    {
        // The inner block destroys the archive object before the commit, so nothing can write to
        // the device afterwards.
        QuaZip zip(&file);
        // Entry names come from titles, which may hold letters outside ASCII.
        zip.setUtf8Enabled(true);
        // Closing the archive must leave the device open, since saving is decided by the commit
        // below.
        zip.setAutoClose(false);
        if (!zip.open(QuaZip::mdCreate))
            throw FileError(fileError(QStringLiteral("create the archive"), path, QString::number(zip.getZipError())));
        for (const Entry &entry : entries) {
            QuaZipFile out(&zip);
            QuaZipNewInfo info(entry.path);
            info.dateTime = time.toQDateTime();
            info.setPermissions(kEntryPermissions);
            if (!out.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, Z_DEFAULT_COMPRESSION) ||
                out.write(entry.content) != entry.content.size()) {
                file.cancelWriting();
                throw FileError(fileError(QStringLiteral("write"), path + QLatin1Char(':') + entry.path,
                                          out.errorString()));
            }
            out.close();
            // Closing an entry flushes its last compressed data, so an error can first appear
            // here, after every write succeeded.
            if (out.getZipError() != 0) {
                file.cancelWriting();
                throw FileError(fileError(QStringLiteral("write"), path, QString::number(out.getZipError())));
            }
        }
        // Writes the central directory, without which zip readers cannot list the entries; its
        // errors therefore have to be checked before the commit.
        zip.close();
        if (zip.getZipError() != 0) {
            file.cancelWriting();
            throw FileError(fileError(QStringLiteral("finish the archive"), path, QString::number(zip.getZipError())));
        }
    }
    if (!file.commit())
        throw FileError(fileError(QStringLiteral("save"), path, file.errorString()));
}

// The parameters are taken by value because the coroutine is suspended while the dialog is open,
// and references to the caller's variables could dangle by then.
QCoro::Task<DataResponse<bool>> WritingExporter::exportPage(QString pageId, FindPage findPage)
{
    try {
        const std::optional<Page> page = findPage(pageId);
        if (!page)
            co_return DataResponse<bool>::fail();
        const auto path = co_await dialogs_->getSaveFileName(
            Helper::filterFileName(page->title) + QStringLiteral(".md"), QStringLiteral("md"));
        if (!path)
            co_return DataResponse<bool>::ok(false);
        QString target = *path;
        // A path typed without the extension gets it here: "notes" is saved as "notes.md".
        if (!target.endsWith(QStringLiteral(".md")))
            target += QStringLiteral(".md");
        writeFile(target, Helper::convertStringToUint8List(page->content));
        co_return DataResponse<bool>::ok(true);
    } catch (...) {
        // Must be called inside the handler, as it works on the exception being handled.
        co_return DataResponse<bool>::fail(failureFromCurrentException(), false);
    }
}

// A story without exportable pages ends with false before any dialog appears. The pages are
// fetched before the dialog, so the archive holds their text from that moment.
QCoro::Task<DataResponse<bool>> WritingExporter::exportStory(QString storyId, FindStory findStory,
                                                             PagesOfStory pagesOfStory)
{
    try {
        const std::optional<Story> story = findStory(storyId);
        if (!story)
            co_return DataResponse<bool>::fail();
        const QList<Page> pages = exportablePages(pagesOfStory(storyId));
        if (pages.isEmpty())
            co_return DataResponse<bool>::ok(false);
        const auto path = co_await dialogs_->getSaveFileName(
            Helper::filterFileName(story->title) + QStringLiteral(".zip"), QStringLiteral("zip"));
        if (!path)
            co_return DataResponse<bool>::ok(false);
        const DateTime now = DateTime::now();
        // One time serves both the name suffixes and the entry dates, keeping them consistent
        // within an archive.
        ExportNameSet names(now);
        QList<Entry> entries;
        for (const Page &page : pages) {
            const QString name = names.unique(exportEntryPath(Helper::filterFileName(page.title), kUntitled));
            entries.append({name + QStringLiteral(".md"), Helper::convertStringToUint8List(page.content)});
        }
        writeZip(*path, entries, now);
        co_return DataResponse<bool>::ok();
    } catch (...) {
        co_return DataResponse<bool>::fail();
    }
}

// Needs at least one of the two ids and passes both to the story lookup. Without a notebook id
// there is no title to suggest, so a general file name is offered.
QCoro::Task<DataResponse<bool>> WritingExporter::exportNotebook(QString notebookId, QString userId,
                                                                StoriesOfNotebook storiesOf,
                                                                FindNotebook findNotebook, PagesOfStory pagesOfStory)
{
    try {
        if (notebookId.isEmpty() && userId.isEmpty())
            co_return DataResponse<bool>::fail();
        const QList<Story> stories = storiesOf(notebookId, userId);
        if (stories.isEmpty())
            co_return DataResponse<bool>::fail();
        QString suggested = QStringLiteral("notebook_export.zip");
        if (!notebookId.isEmpty()) {
            const std::optional<Notebook> notebook = findNotebook(notebookId);
            if (!notebook)
                co_return DataResponse<bool>::fail();
            suggested = Helper::filterFileName(notebook->title) + QStringLiteral(".zip");
        }
        const QString zipSuffix = QStringLiteral("zip");
        const auto path = co_await dialogs_->getSaveFileName(suggested, zipSuffix);
        if (!path)
            co_return DataResponse<bool>::ok(false);
        const DateTime now = DateTime::now();
        ExportNameSet folders(now);
        QList<Entry> entries;
        for (const Story &story : stories) {
            // Unlike in the story export, pages are fetched after the dialog, one story at a time;
            // a story with nothing to export gets no folder.
            const QList<Page> pages = exportablePages(pagesOfStory(story.id));
            if (pages.isEmpty())
                continue;
            // Two stories of one name get two folders, so no page overwrites another.
            const QString folder = folders.unique(exportEntryPath(Helper::filterFileName(story.title), kUntitled));
            // A fresh set for each story, because names need to differ only within a folder:
            // "A/Intro.md" and "B/Intro.md" can both keep the plain title.
            ExportNameSet names(now);
            for (const Page &page : pages) {
                const QString name = names.unique(exportEntryPath(Helper::filterFileName(page.title), kUntitled));
                entries.append({folder + QLatin1Char('/') + name + QStringLiteral(".md"),
                                Helper::convertStringToUint8List(page.content)});
            }
        }
        writeZip(*path, entries, now);
        co_return DataResponse<bool>::ok();
    } catch (...) {
        co_return DataResponse<bool>::fail();
    }
}
