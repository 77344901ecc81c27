#pragma once

#include "domain/core/enums.h"

#include <QString>
#include <optional>

// The data of one node of the page tree. Compared by identity.
struct PageTreeNode {
    explicit PageTreeNode(QString id) : id(std::move(id)) {}

    WritingItemType type = WritingItemType::page;
    QString id;
    QString icon = QStringLiteral("📖");
    bool isChildPage = false;
    QString parentId; // the parent page of a child page, the story of a top-level page
    SyncItemStatus syncStatsus = SyncItemStatus::synced;
    PageType pageType = PageType::page;
    int order = 0;
    bool onDemand = false;

    // Only the icon and the sync status change; absent keeps the node's own.
    PageTreeNode copyWith(std::optional<QString> newIcon = std::nullopt,
                          std::optional<SyncItemStatus> newSyncStatus = std::nullopt) const
    {
        PageTreeNode copy = *this;
        if (newIcon)
            copy.icon = *newIcon;
        if (newSyncStatus)
            copy.syncStatsus = *newSyncStatus;
        return copy;
    }
};
