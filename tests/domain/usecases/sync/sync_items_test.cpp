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

    const PulledOver untouched = pullText(binnedPage(QStringLiteral("It was late.")), QStringLiteral("It was very late."));
    ASSERT_TRUE(untouched.pulled.has_value());
    EXPECT_FALSE(untouched.pulled->merged);
    EXPECT_FALSE(untouched.pulled->keptLocal);
    EXPECT_EQ(untouched.stored.content, QStringLiteral("It was very late."));
}
