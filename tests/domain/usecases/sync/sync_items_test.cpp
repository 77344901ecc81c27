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

struct PulledOver {
    std::optional<PulledPage> pulled;
    Page stored; // as the pull leaves it
};

// A pull of another machine's text over the stored page.
PulledOver pullText(const Page &stored, const QString &serverText)
{
    PulledOver out{std::nullopt, stored};
    out.stored.content = serverText;
    out.stored.status = 0; // live on the server
    out.pulled = sync_items::mergePulledText(out.stored, stored, 0);
    return out;
}

} // namespace

// A page edited here and then moved to the recycle bin, its deletion not sent yet, that
// another machine updated meanwhile: the edit made here is merged with the other text (and
// a restore shows both), not replaced by it. One binned without an edit takes the text.
TEST(SyncItems, APulledTextMergesWithAnEditOfAPageInTheRecycleBin)
{
    const PulledOver edited = pullText(binnedPage(QStringLiteral("It was late. We left.")), QStringLiteral("It was very late."));
    ASSERT_TRUE(edited.pulled.has_value());
    EXPECT_TRUE(edited.pulled->merged);
    EXPECT_EQ(edited.stored.content, QStringLiteral("It was very late. We left."));
    EXPECT_EQ(edited.stored.syncStatus, SyncItemStatus::deleted) << "the deletion still goes out";
    EXPECT_EQ(edited.stored.status, -1) << "and the page stays in the bin until then";

    const PulledOver untouched = pullText(binnedPage(QStringLiteral("It was late.")), QStringLiteral("It was very late."));
    ASSERT_TRUE(untouched.pulled.has_value());
    EXPECT_FALSE(untouched.pulled->merged);
    EXPECT_FALSE(untouched.pulled->keptLocal);
    EXPECT_EQ(untouched.stored.content, QStringLiteral("It was very late."));
}

// A page edited here while another machine deleted it went to the bin with the edit (the
// pulled deletion is in step: synced). Restored elsewhere, it comes back with the edit
// merged in, and the merge goes out; one binned that way without an edit takes the text.
TEST(SyncItems, APageRestoredElsewhereMergesTheEditItWasDeletedWith)
{
    Page edited = binnedPage(QStringLiteral("It was late. We left."));
    edited.syncStatus = SyncItemStatus::synced;
    const PulledOver restored = pullText(edited, QStringLiteral("It was very late."));
    ASSERT_TRUE(restored.pulled.has_value());
    EXPECT_TRUE(restored.pulled->merged);
    EXPECT_EQ(restored.stored.content, QStringLiteral("It was very late. We left."));
    EXPECT_EQ(restored.stored.status, 0);
    EXPECT_EQ(restored.stored.syncStatus, SyncItemStatus::updated);

    Page untouched = binnedPage(QStringLiteral("It was late."));
    untouched.syncStatus = SyncItemStatus::synced;
    const PulledOver plain = pullText(untouched, QStringLiteral("It was very late."));
    ASSERT_TRUE(plain.pulled.has_value());
    EXPECT_FALSE(plain.pulled->merged);
    EXPECT_EQ(plain.stored.content, QStringLiteral("It was very late."));
    EXPECT_EQ(plain.stored.syncStatus, SyncItemStatus::synced);
}
