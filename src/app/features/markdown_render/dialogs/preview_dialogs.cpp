/*
 * Fills the UiFactories slots with functions that build the preview dialogs, so that callers can
 * open one without knowing its class.
 */
#include "app/features/markdown_render/dialogs/preview_dialogs.h"

#include "app/core/di/ui_factories.h"
#include "app/features/markdown_render/dialogs/content_snapshot_dialog.h"
#include "app/features/markdown_render/dialogs/image_preview_dialog.h"
#include "app/features/markdown_render/dialogs/markdown_preview_dialog.h"

void preview_dialogs::registerFactories()
{
    // Made without a parent, so the caller has to take the widget over.
    UiFactories::markdownPreviewDialog.set([](QString title, QString content) -> QWidget * {
        return new MarkdownPreviewDialog(std::move(title), std::move(content));
    });
    // Versions are kept for pages only.
    UiFactories::contentSnapshotDialog.set([](QString id, WritingItemType) -> QWidget * {
        // The item type passed in is ignored.
        return new ContentSnapshotDialog(std::move(id), ContentSnapshotType::page);
    });
    UiFactories::imagePreviewDialog.set([](QString url) -> QWidget * { return new ImagePreviewDialog(std::move(url)); });
}
