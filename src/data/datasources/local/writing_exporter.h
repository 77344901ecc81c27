#pragma once

#include "domain/core/data_response.h"
#include "domain/entities/writing_item.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class FileDialogs;

// File and folder names inside one export. A cleaned title that is already taken gets
// "_" and the time as HHmmss; should that be taken too, a running number follows, so
// every name in a folder is distinct and extracting the archive restores every page.
class ExportNameSet {
public:
    explicit ExportNameSet(DateTime now) : suffix_(now.toQDateTime().toString(QStringLiteral("HHmmss"))) {}
    QString unique(const QString &name);

private:
    QString suffix_;
    QSet<QString> used_;
    QHash<QString, int> nextNumber_;
};

// The relative entry path of a cleaned title: a backslash left by the file-name filter
// becomes a folder separator, empty segments are dropped (no leading "/", no "//")
// and a name with nothing left becomes `fallback`.
QString exportEntryPath(const QString &cleanedTitle, const QString &fallback);

// Writes pages, stories and notebooks as Markdown files and zip archives at a path the
// user picks. Files are written through a temporary file that replaces the target only
// when complete, so a failed export leaves an earlier file as it was.
class WritingExporter {
public:
    using FindPage = std::function<std::optional<Page>(const QString &id)>;
    using FindStory = std::function<std::optional<Story>(const QString &id)>;
    using FindNotebook = std::function<std::optional<Notebook>(const QString &id)>;
    // Every page of a story, in the store's key order.
    using PagesOfStory = std::function<QList<Page>(const QString &storyId)>;
    // The live stories of a notebook (empty id: the user's default notebook) by order.
    using StoriesOfNotebook = std::function<QList<Story>(const QString &notebookId, const QString &userId)>;

    struct Entry {
        QString path;
        QByteArray content;
    };

    explicit WritingExporter(std::shared_ptr<FileDialogs> dialogs);

    QCoro::Task<DataResponse<bool>> exportPage(QString pageId, FindPage findPage);
    QCoro::Task<DataResponse<bool>> exportStory(QString storyId, FindStory findStory, PagesOfStory pagesOfStory);
    QCoro::Task<DataResponse<bool>> exportNotebook(QString notebookId, QString userId, StoriesOfNotebook stories,
                                                   FindNotebook findNotebook, PagesOfStory pagesOfStory);

    // The pages that are exported: live pages of type page.
    static QList<Page> exportablePages(const QList<Page> &pages);
    static void writeFile(const QString &path, const QByteArray &bytes);
    static void writeZip(const QString &path, const QList<Entry> &entries, const DateTime &time);

private:
    std::shared_ptr<FileDialogs> dialogs_;
};
