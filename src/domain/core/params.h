#pragma once

#include "domain/entities/card.h"
#include "domain/entities/profile.h"
#include "domain/entities/writing_item.h"
#include "domain/entities/writing_marathon.h"

#include <memory>

class ScheduledTask;
class SyncSocket;

// Arguments of the use cases: plain records built by their caller for one call.

// For the use cases that take nothing.
struct NoParams {};

struct SyncParams {
    QString userId;
    QString schemaVersion;
    std::shared_ptr<ScheduledTask> scheduledTask;
    std::shared_ptr<SyncSocket> socket;
    SyncType syncType = SyncType::auto_;
    bool isFullData = false;
};

struct PageListParams {
    QString userId;
    QString keyword;
    int offset = 0;
    int limit = 10;
    QString storyId;
    QString parentId;
};

struct WritingItemParams {
    WritingItemType type = WritingItemType::page;
    std::optional<WritingItem> item;
    QString id;
    QString defaultStoryTitle;
    QString defaultPageTitle;
    QString userId;
    std::optional<qint64> snapshotInterval; // milliseconds
    bool isSoftDelete = true;
};

struct StoryListParams {
    QString userId;
    QString notebookId; // empty: the user's default notebook
};

struct CardParams {
    Card card;
};

struct ProfileParams {
    Profile profile;
    bool isSyncDesktopSetting = false;
};

struct WritingMarathonParams {
    WritingMarathon writingMarathon;
};

struct LoginParams {
    QString account;
    QString password;
    bool rememberPassword = false;
};

struct OCRParams {
    QString userId;
    QString image; // the captured image file's bytes in Base64
};

struct UploadParams {
    QString userId;
    QString file; // path of a local file
};

struct DownloadParams {
    QString url;
    QString savePath;
};

struct ExportParams {
    QString id;
    QString userId;
};

struct DeleteAccountParams {
    QString userId;
    QString username;
    QString email;
    QString password;
};
