#include "domain/usecases/sync/sync_items.h"

#include <gtest/gtest.h>

namespace {

Page binnedPage(const QString &content)
{
    Page p;
    p.id = QStringLiteral("p1");
    p.title = QStringLiteral("Chapter");
    p.status = -1; // in the recycle bin
    p.content = content;
    p.syncStatus = SyncItemStatus::deleted;
    p.syncedTitle = QStringLiteral("Chapter");
    p.syncedContent = QStringLiteral("It was late.");
    return p;
}

} // namespace

// A page edited here and then moved to the recycle bin, its deletion not sent yet, that
// another machine updated meanwhile: the edit made here is merged with the other text (and
// a restore shows both), not replaced by it. One binned without an edit takes the text.
TEST(SyncItems, APulledTextMergesWithAnEditOfAPageInTheRecycleBin)
{
    const Page stored = binnedPage(QStringLiteral("It was late. We left."));
    Page merged = stored;
    merged.content = QStringLiteral("It was very late.");
    const std::optional<PulledPage> pulled = sync_items::mergePulledText(merged, stored);
    ASSERT_TRUE(pulled.has_value());
    EXPECT_TRUE(pulled->merged);
    EXPECT_EQ(merged.content, QStringLiteral("It was very late. We left."));
    EXPECT_EQ(merged.syncStatus, SyncItemStatus::deleted) << "the deletion still goes out";

    const Page untouched = binnedPage(QStringLiteral("It was late."));
    Page taken = untouched;
    taken.content = QStringLiteral("It was very late.");
    const std::optional<PulledPage> plain = sync_items::mergePulledText(taken, untouched);
    ASSERT_TRUE(plain.has_value());
    EXPECT_FALSE(plain->merged);
    EXPECT_FALSE(plain->keptLocal);
    EXPECT_EQ(taken.content, QStringLiteral("It was very late."));
}
